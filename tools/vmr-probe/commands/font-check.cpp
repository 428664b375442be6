// font-check FILE: the PDF/X font check's report as compact JSON.
#include <iostream>
#include <string>

#include "probe.hpp"
#include "vmr/pdf/font_check.hpp"

namespace {

// Loads the one font file given, then writes its report into a string that reaches stdout only
// once it is complete.
int run_font_check(vmr::probe::Args args) {
  if (args.size() != 1) return vmr::probe::usage_error("font-check takes one FILE");
  const auto report = vmr::pdf::load_custom_font_file(std::string(args[0]));
  // A file that cannot be loaded ends as a usage error, while a report that cannot be written ends
  // as a service error.
  if (!report)
    return vmr::probe::usage_error("cannot read " + std::string(args[0]) + ": " + report.error());
  std::string out;
  vmr::json::Writer writer(out, vmr::json::Layout::kCompact);
  if (auto written = vmr::pdf::write_font_report(writer, *report); !written)
    return vmr::probe::service_error(written.error().path + " " + std::string(written.error().reason));
  std::cout << out << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("font-check", "FILE", run_font_check);
