// vmr-probe ui-asset --list | --headers PATH | PATH: the embedded front end as
// the vmr-app scheme serves it.
#include <cstdio>
#include <iostream>

#include "probe.hpp"
#include "vmr/app/app_context.hpp"
#include "vmr/app/asset_server.hpp"

namespace {

using vmr::app::embedded_asset_table;
using vmr::app::serve_app_asset;

// The scheme answers 404 for a path outside the table; only a path of the
// table is looked up here, so "/" is not taken for "/index.html".
int served(std::string_view path, vmr::app::SchemeResponse& out) {
  if (!vmr::app::find_embedded_asset(embedded_asset_table(), path))
    return vmr::probe::service_error("not in the asset table: " + std::string(path));
  out = serve_app_asset(embedded_asset_table(), path);
  if (out.status != 200)
    return vmr::probe::service_error("embedded asset does not decode: " + std::string(path));
  return 0;
}

int run_ui_asset(vmr::probe::Args args) {
  if (args.size() == 1 && args[0] == "--list") {
    for (const auto& asset : embedded_asset_table().files) {
      vmr::app::SchemeResponse response;
      if (int rc = served(asset.path, response)) return rc;
      std::cout << asset.path << '\t' << response.body.size() << '\t'
                << vmr::app::content_type_for(asset.path) << '\n';
    }
    return 0;
  }
  if (args.size() == 2 && args[0] == "--headers") {
    vmr::app::SchemeResponse response;
    if (int rc = served(args[1], response)) return rc;
    for (const auto& [name, value] : response.headers) std::cout << name << ": " << value << '\n';
    return 0;
  }
  if (args.size() == 1 && !args[0].starts_with("--")) {
    vmr::app::SchemeResponse response;
    if (int rc = served(args[0], response)) return rc;
    std::fwrite(response.body.data(), 1, response.body.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  return vmr::probe::usage_error("ui-asset takes --list, --headers PATH or PATH");
}

}  // namespace

VMR_PROBE_COMMAND("ui-asset", "--list | --headers PATH | PATH", run_ui_asset);
