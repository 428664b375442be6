#pragma once
// Image and ornament files of an export, by asset name, and the names under
// which a placement's path is looked up.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::pdf {

// The form of the export configuration's image and ornament maps.
using AssetMap = std::map<std::string, std::vector<std::uint8_t>>;

// The path without every leading "/" and then every leading "assets/".
std::string_view asset_key(std::string_view path);

// The first present of: the path itself, asset_key(path), and `folder`
// ("images/", "ornaments/") followed by asset_key(path). Null when none is.
const std::vector<std::uint8_t>* find_asset(const AssetMap& assets, std::string_view path,
                                            std::string_view folder);

}  // namespace vmr::pdf
