// vmr-probe save-package OUT.vmr [--assets-from FILE]: saves the document
// read on stdin as a package, as the session saves it; with --assets-from,
// the assets and creation time of that package are carried over.
#include <optional>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/package_reader.hpp"
#include "vmr/engine/package_writer.hpp"

namespace {

int run_save_package(vmr::probe::Args args) {
  std::optional<std::string> out;
  std::optional<std::string> assets_from;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--assets-from") {
      if (i + 1 == args.size())
        return vmr::probe::usage_error("--assets-from takes a package FILE");
      assets_from = std::string(args[++i]);
    } else if (!out) {
      out = std::string(args[i]);
    } else {
      return vmr::probe::usage_error("save-package takes one OUT.vmr");
    }
  }
  if (!out) return vmr::probe::usage_error("save-package takes one OUT.vmr");
  std::optional<vmr::engine::PackageAssets> package;
  if (assets_from) {
    auto read = vmr::engine::read_package_archive(*assets_from);
    if (!read)
      return vmr::probe::service_error(vmr::engine::to_engine_error(read.error()).display());
    package = std::move(read->package);
  }
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const auto saved =
      vmr::engine::save_package(*document, vmr::engine::manifest_for_document(*document), *out,
                                package ? &*package : nullptr);
  if (!saved) return vmr::probe::service_error(saved.error().display());
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("save-package", "OUT.vmr [--assets-from FILE] < document.json", run_save_package);
