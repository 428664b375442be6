#pragma once
// The program's generated configuration: identity, the main window's label
// and the page's security policy, and the embedded front-end files.
#include <cstddef>
#include <span>
#include <string_view>

namespace vmr::app {

// One embedded file, Brotli-compressed, keyed by its path ("/index.html").
struct EmbeddedAsset {
  std::string_view path;
  const unsigned char* data;
  std::size_t size;
};

// The table built from the front end's folder (in the front end's order) and the
// content-security policy sent with /index.html.
struct AssetTable {
  std::span<const EmbeddedAsset> files;
  std::string_view index_policy;
};

struct AppContext {
  std::string_view name;
  std::string_view version;
  std::string_view application_id;
  std::string_view main_window_label;
  const AssetTable* assets;
};

inline constexpr std::string_view kProductName = "Velmora";
inline constexpr std::string_view kApplicationId = "org.velmora.Velmora";
// The application shell's name in the start line of the log.
inline constexpr std::string_view kShellName = "GTK";

// The program's version, as the build names it (the project's version).
std::string_view program_version();

AppContext generated_app_context(const AssetTable& assets);

}  // namespace vmr::app

namespace vmr::app {
// The table generated from the front end's folder (vmr_app_assets).
const AssetTable& embedded_asset_table();
// The placeholder page's table, for the shell's own window tests
// (vmr_app_placeholder_assets).
const AssetTable& placeholder_asset_table();
}  // namespace vmr::app
