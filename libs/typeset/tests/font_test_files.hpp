#pragma once
// Reading font files from the tree and from the system's test packages.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vmr::typeset::test {

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string asset_font(const std::string& file) {
  return std::string(VMR_SOURCE_DIR) + "/assets/fonts/" + file;
}

inline constexpr const char* kDavidClmOtf = "/usr/share/fonts/truetype/culmus/DavidCLM-Medium.otf";
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace vmr::typeset::test
