// The shell's readers of outside input on any bytes: the settings file, the
// plugin state file, the Origin header and request path of the font scheme,
// the start-up timings and the path policy. Each must answer, never crash;
// settings written back read back to the same entries.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "vmr/app/font_assets.hpp"
#include "vmr/app/path_policy.hpp"
#include "vmr/app/plugin_system.hpp"
#include "vmr/app/settings_store.hpp"
#include "vmr/app/startup_trace.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

const std::filesystem::path& fonts_dir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vmr-fuzz-fonts-XXXXXX").string();
    std::filesystem::path made = ::mkdtemp(tmpl.data());
    std::filesystem::create_directories(made / "fonts");
    return made / "fonts";
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace vmr::app;

  const SettingsMap settings = settings_from_text(text);
  if (settings_from_text(settings_file_text(settings)) != settings) std::abort();

  (void)read_persisted_plugin_state(text);
  (void)is_accepted_asset_origin(std::string(text));
  const SchemeResponse font = serve_font_asset(fonts_dir(), text);
  if (font.status == 200) std::abort();  // the folder is empty

  if (auto tree = vmr::json::parse_value_tree(text)) (void)read_startup_timings(*tree);

  PathPolicy policy = make_path_policy(fonts_dir());
  const auto checked = check_path(policy, text);
  if (!checked && checked.error() != "Access denied for path: " + std::string(text)) std::abort();
  return 0;
}
