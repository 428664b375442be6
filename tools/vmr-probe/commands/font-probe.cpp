// font-probe FILE: the font's check record as compact JSON, or the refusal.
#include <filesystem>
#include <iostream>
#include <string>

#include "probe.hpp"
#include "vmr/typeset/fonts/font_analysis_json.hpp"
#include "vmr/typeset/fonts/font_file.hpp"
#include "vmr/typeset/fonts/font_probe.hpp"

namespace {

// Reads a font file into memory, probes the bytes and prints the analysis part of the result, with
// failures of all three steps reported as service errors.
int run_font_probe(vmr::probe::Args args) {
  if (args.size() != 1) return vmr::probe::usage_error("font-probe takes one FILE");
  const std::filesystem::path path(args[0]);
  const auto bytes = vmr::typeset::read_font_file(path);
  if (!bytes)
    return vmr::probe::service_error("cannot read " + path.string() + ": " + bytes.error());
  // The probe gets the file's name without its directory and last extension: for
  // fonts/Sample-Bold.ttf that is Sample-Bold.
  const auto probed = vmr::typeset::probe_font_file(*bytes, path.stem().string());
  if (!probed) return vmr::probe::service_error(probed.error().display());
  std::string out;
  vmr::json::Writer writer(out, vmr::json::Layout::kCompact);
  // The text gathers in a string first, so a failed write leaves no partial JSON on stdout.
  if (auto written = vmr::typeset::write_font_analysis(writer, probed->analysis); !written)
    return vmr::probe::service_error(written.error().path + " " + std::string(written.error().reason));
  std::cout << out << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("font-probe", "FILE", run_font_probe);
