/*
 * Walks a folder and its subfolders and loads the regular files into the config's asset maps, with
 * the size limits checked before a file is opened. The first failure ends the walk with an error
 * text, and files stored before it stay in the config.
 */
#include "asset_folder.hpp"

#include <fstream>
#include <iterator>
#include <vector>

namespace vmr::probe {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxAssetBytes = 104857600;    // 100 MiB a file
constexpr std::uintmax_t kMaxAssetsTotal = 1073741824;  // 1 GiB in all

}  // namespace

std::optional<std::string> read_asset_folder(const fs::path& folder, pdf::PdfDocumentConfig& config) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "--assets: not a folder: " + folder.string();
  std::uintmax_t total = 0;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // is_regular_file looks through a link to its target, so the is_symlink test is what keeps
    // linked files out.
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
    // The ornament copy has to come first, since the next line moves the bytes away.
    if (key.ends_with(".svg")) config.ornament_assets[key] = bytes;
    config.image_assets[key] = std::move(bytes);
  }
  if (ec) return "--assets: " + ec.message();
  return std::nullopt;
}

}  // namespace vmr::probe
