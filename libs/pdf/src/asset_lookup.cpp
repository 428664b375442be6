/*
 * Finds an asset's bytes by trying the path as given, then its stripped key, then the folder
 * joined to that key; the first hit wins and three misses give null.
 */
#include "vmr/pdf/asset_lookup.hpp"

namespace vmr::pdf {

std::string_view asset_key(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.starts_with("assets/")) path.remove_prefix(7);
  return path;
}

const std::vector<std::uint8_t>* find_asset(const AssetMap& assets, std::string_view path,
                                            std::string_view folder) {
  if (const auto it = assets.find(std::string(path)); it != assets.end()) return &it->second;
  const std::string_view key = asset_key(path);
  if (const auto it = assets.find(std::string(key)); it != assets.end()) return &it->second;
  std::string prefixed(folder);
  // No separator is inserted, so folder has to end with its own slash.
  prefixed += key;
  if (const auto it = assets.find(prefixed); it != assets.end()) return &it->second;
  return nullptr;
}

}  // namespace vmr::pdf
