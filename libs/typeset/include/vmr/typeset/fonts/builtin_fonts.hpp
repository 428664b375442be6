#pragma once
// The font files built into the program, by face name.
#include <cstdint>
#include <span>
#include <string_view>

namespace vmr::typeset {

inline constexpr std::string_view kBuiltinFallbackFace = "Noto Serif Hebrew";

// The file's bytes (static data); empty when no built-in face has the name.
std::span<const std::uint8_t> builtin_font_bytes(std::string_view face_name);

}  // namespace vmr::typeset
