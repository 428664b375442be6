// vmr-probe open-package FILE [--limits ENTRIES,ENTRY_BYTES,TOTAL_BYTES]:
// opens a package, a document file or "--demo" as the service does and
// prints the document.json it holds.
// vmr-probe manifest FILE: the manifest of a package as the writer stores it.
#include <iostream>
#include <string>

#include "parse_number.hpp"
#include "probe.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/open_document.hpp"
#include "vmr/engine/package_reader.hpp"

namespace {

// Needs exactly three numbers separated by commas; anything else gives nullopt, and the limits
// filled so far are dropped with the local.
std::optional<vmr::engine::PackageLimits> parse_limits(std::string_view text) {
  vmr::engine::PackageLimits limits;
  // The order here is the order of the numbers on the command line.
  std::uint64_t* fields[] = {&limits.max_entries, &limits.max_entry_bytes, &limits.max_total_bytes};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t comma = text.find(',');
    // A comma must follow the first two numbers and must not follow the third. "1,2" fails at i =
    // 1 because no comma is left, and "1,2,3,4" fails at i = 2 because one still is.
    if ((comma == std::string_view::npos) != (i == 2)) return std::nullopt;
    // On the last round comma is npos, so substr takes all the remaining text.
    const auto n = vmr::probe::parse_number<std::uint64_t>(text.substr(0, comma));
    if (!n) return std::nullopt;
    *fields[i] = *n;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return limits;
}

int run_open_package(vmr::probe::Args args) {
  std::optional<std::string_view> file;
  // Without --limits the reader gets the default-constructed limits.
  vmr::engine::PackageLimits limits;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--limits") {
      if (i + 1 == args.size())
        return vmr::probe::usage_error("--limits takes ENTRIES,ENTRY_BYTES,TOTAL_BYTES");
      // Stepping i here consumes the value, so the loop does not take it for FILE. When --limits
      // is repeated, the last one wins.
      const auto parsed = parse_limits(args[++i]);
      if (!parsed)
        return vmr::probe::usage_error(
            "--limits takes three numbers: ENTRIES,ENTRY_BYTES,TOTAL_BYTES");
      limits = *parsed;
    } else if (!file) {
      // "--demo" also lands here and is passed on as the file; open_package_or_document is what
      // tells it apart.
      file = args[i];
    } else {
      return vmr::probe::usage_error("open-package takes one FILE (or --demo)");
    }
  }
  if (!file) return vmr::probe::usage_error("open-package takes one FILE (or --demo)");
  const auto opened = vmr::engine::open_package_or_document(*file, 1, limits);
  if (!opened) return vmr::probe::service_error(opened.error().display());
  // Filled completely before printing, so a failed write prints its error and no partial document.
  std::string out;
  if (auto written = vmr::core::write_document_json(out, *opened->document); !written)
    return vmr::probe::service_error(written.error().display());
  std::cout << out << '\n';
  return 0;
}

int run_manifest(vmr::probe::Args args) {
  if (args.size() != 1) return vmr::probe::usage_error("manifest takes one package FILE");
  const auto read = vmr::engine::read_package_archive(std::string(args[0]));
  // The archive reader has its own error type, which is converted to an engine error to get a
  // display text.
  if (!read) return vmr::probe::service_error(vmr::engine::to_engine_error(read.error()).display());
  std::cout << vmr::engine::write_manifest_json(read->package.manifest) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("open-package", "FILE|--demo [--limits ENTRIES,ENTRY_BYTES,TOTAL_BYTES]",
                  run_open_package);
VMR_PROBE_COMMAND("manifest", "PACKAGE-FILE", run_manifest);
