// font-asset, font-asset-url, system-fonts: the shell's font services.
#include <fmt/format.h>

#include "shell_state.hpp"
#include "vmr/app/font_assets.hpp"
#include "vmr/app/system_fonts.hpp"

namespace {

using namespace vmr;

// Runs three font services of the shell and prints what they return as plain lines. The asset
// request builds a probe shell to learn its fonts directory, while the other two call their
// service directly. A request with an origin that is not accepted gets status 403 here, without
// reaching the asset service.
int run_font_asset(probe::Args args) {
  std::optional<std::string> origin;
  if (args.size() >= 2 && args[0] == "--origin") {
    origin = std::string(args[1]);
    args = args.subspan(2);
  }
  if (args.size() != 1) return probe::usage_error("font-asset [--origin VALUE] REQUEST_PATH");
  probe::Args none;
  // The shell takes its options from the list it is given, so an empty one keeps REQUEST_PATH out
  // of it.
  auto p = probe::build_probe_shell(none);
  if (!p) return 2;
  const app::SchemeResponse response =
      app::is_accepted_asset_origin(origin)
          ? app::serve_font_asset(p->shell.state->fonts_dir, args[0])
          : app::SchemeResponse{403, {}, {}};
  fmt::print("{}\n", response.status);
  // Any status but 200 prints the status line alone, and the exit code is still 0.
  if (response.status == 200) {
    for (const auto& [name, value] : response.headers) fmt::print("{}: {}\n", name, value);
    fmt::print("{}\n", response.body.size());
  }
  return 0;
}

int run_font_asset_url(probe::Args args) {
  if (args.size() != 1) return probe::usage_error("font-asset-url NAME");
  fmt::print("{}\n", app::font_asset_url(args[0]));
  return 0;
}

int run_system_fonts(probe::Args args) {
  if (!args.empty()) return probe::usage_error("system-fonts takes no arguments");
  for (const auto& family : app::list_system_font_families()) fmt::print("{}\n", family);
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("font-asset", "[--origin VALUE] REQUEST_PATH", run_font_asset);
VMR_PROBE_COMMAND("font-asset-url", "NAME", run_font_asset_url);
VMR_PROBE_COMMAND("system-fonts", "", run_system_fonts);
