#pragma once
// Reading font files from the tree and from the system's test packages.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../src/shaping/shaped_word_cache.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"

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

// Keeps the machine's fonts out of a test for as long as it lives, so that
// what the test's own faces give does not depend on the machine. The memo of
// shaped words is emptied on both sides, as its runs were shaped under the
// other rule.
class SystemFacesOff {
 public:
  SystemFacesOff() : was_(system_faces_enabled()) {
    set_system_faces_enabled(false);
    release_shaped_word_memos();
  }
  ~SystemFacesOff() {
    set_system_faces_enabled(was_);
    release_shaped_word_memos();
  }
  SystemFacesOff(const SystemFacesOff&) = delete;
  SystemFacesOff& operator=(const SystemFacesOff&) = delete;

 private:
  bool was_;
};

}  // namespace vmr::typeset::test
