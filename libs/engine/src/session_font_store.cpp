/*
 * Picks assets out of a package by folder prefix and builds the font store for a session from
 * them. Fonts are registered in three layers: the store's own, those of an optional folder, then
 * those embedded in the package.
 */
#include "vmr/engine/session_font_store.hpp"

#include <algorithm>

#include "vmr/base/utf8.hpp"

namespace vmr::engine {
namespace {

// The result holds spans into package.assets, so the package must outlive it unchanged. Sorting by
// key makes the order, and so the order of font registration, repeatable.
std::vector<AssetRef> select_by_prefix(const PackageAssets& package, std::string_view prefix) {
  std::vector<AssetRef> out;
  for (const auto& [key, bytes] : package.assets)
    if (key.starts_with(prefix)) out.emplace_back(key, std::span<const std::uint8_t>(bytes));
  std::sort(out.begin(), out.end(),
            [](const AssetRef& a, const AssetRef& b) { return a.first < b.first; });
  return out;
}

// Files the face under the family name as well, when the font names itself otherwise.
void register_font_bytes(typeset::FontStore& store, std::span<const std::uint8_t> bytes,
                         const std::string& family) {
  auto analysis = typeset::register_font_data(store, bytes, family);
  // Nothing more is needed when the bytes are no usable font or the name is already taken; an
  // existing face is not replaced here.
  if (!analysis || store.faces.contains(family)) return;
  const auto face = store.faces.find(analysis->family_name);
  if (face == store.faces.end()) return;
  // A file "fonts/Frank_Ruhl.ttf" whose font calls itself "Frank Ruhl" can then be found under
  // both names.
  store.faces.emplace(family, face->second);
  store.custom_faces.insert(family);
  store.analyses.insert_or_assign(family, *analysis);
}

}  // namespace

std::vector<AssetRef> select_font_assets(const PackageAssets& package) {
  return select_by_prefix(package, "fonts/");
}
std::vector<AssetRef> select_image_assets(const PackageAssets& package) {
  return select_by_prefix(package, "images/");
}
std::vector<AssetRef> select_ornament_assets(const PackageAssets& package) {
  return select_by_prefix(package, "ornaments/");
}

// Takes the file name without its last extension: "fonts/David.v2.ttf" gives "David.v2". A dot at
// the start is no extension, so ".ttf" stays whole.
std::string embedded_font_family(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  if (name == "..") return "EmbeddedFont";
  const std::size_t dot = name.rfind('.');
  const std::string_view stem =
      (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
  if (!utf8::is_valid(stem)) return "EmbeddedFont";
  return std::string(stem);
}

typeset::FontStore build_session_font_store(
    const std::optional<std::filesystem::path>& fonts_folder, const PackageAssets* package) {
  typeset::FontStore store = typeset::build_font_store();
  // The result is dropped on purpose: a folder that cannot be registered does not stop the session
  // from getting a store.
  if (fonts_folder) (void)typeset::register_fonts(store, *fonts_folder);
  if (package)
    for (const auto& [key, bytes] : select_font_assets(*package))
      register_font_bytes(store, bytes, embedded_font_family(key));
  return store;
}

}  // namespace vmr::engine
