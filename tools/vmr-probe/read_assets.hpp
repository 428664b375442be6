#pragma once
// The --assets DIR of the subcommands that export or judge a document: the
// files of a package's assets folder, as the images and ornaments name them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "vmr/pdf/document_writer.hpp"

namespace vmr::probe {

inline constexpr std::uintmax_t kMaxAssetBytes = 104857600;    // 100 MiB a file
inline constexpr std::uintmax_t kMaxAssetsTotal = 1073741824;  // 1 GiB in all

// Every regular file under the folder by its path relative to it ('/'
// separated); links are not followed. SVG files are ornaments as well.
inline std::optional<std::string> read_assets(const std::filesystem::path& folder,
                                              pdf::PdfDocumentConfig& config) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    return "--assets: not a folder: " + folder.string();
  std::uintmax_t total = 0;
  std::filesystem::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::uintmax_t size = it->file_size(ec);
    if (ec) break;
    if (size > kMaxAssetBytes || total + size > kMaxAssetsTotal)
      return "--assets: too large: " + it->path().string();
    total += size;
    std::ifstream in(it->path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return "--assets: cannot read " + it->path().string();
    const std::string key = it->path().lexically_relative(folder).generic_string();
    if (key.ends_with(".svg")) config.ornament_assets[key] = bytes;
    config.image_assets[key] = std::move(bytes);
  }
  if (ec) return "--assets: " + ec.message();
  return std::nullopt;
}

}  // namespace vmr::probe
