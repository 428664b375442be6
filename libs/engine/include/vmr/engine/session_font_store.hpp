#pragma once
// The font store of a session: the built-in faces, the user's font folder
// and an open package's embedded fonts; and the selectors that pick a
// package's fonts, images and ornaments by the prefix of their keys.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vmr/engine/package_reader.hpp"
#include "vmr/typeset/fonts/font_store.hpp"

namespace vmr::engine {

// A package asset: its key (prefix kept) and its bytes, borrowed from the package.
using AssetRef = std::pair<std::string, std::span<const std::uint8_t>>;

// Keys beginning with "fonts/", "images/" or "ornaments/", in ascending byte order.
std::vector<AssetRef> select_font_assets(const PackageAssets& package);
std::vector<AssetRef> select_image_assets(const PackageAssets& package);
std::vector<AssetRef> select_ornament_assets(const PackageAssets& package);

// The family an embedded font is filed under: the stem of the key's last
// component, or "EmbeddedFont" when there is none or it is not UTF-8.
std::string embedded_font_family(std::string_view key);

// Never fails: unreadable or unusable fonts are passed over.
typeset::FontStore build_session_font_store(
    const std::optional<std::filesystem::path>& fonts_folder, const PackageAssets* package);

}  // namespace vmr::engine
