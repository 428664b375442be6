#pragma once
// The faces built into the program, in the order the store adds them.
#include <cstdint>
#include <span>
#include <string_view>

namespace vmr::typeset {

struct EmbeddedFont {
  std::string_view face_name;
  std::span<const std::uint8_t> bytes;
};

std::span<const EmbeddedFont> embedded_fonts();

}  // namespace vmr::typeset
