#pragma once
// The character a placed glyph stands for, or none: an optional code point in
// four bytes (a std::optional of one takes eight), because a book holds some
// millions of placed glyphs. Reads as a std::optional<char32_t> does. The
// shaper marks "no character" with the same value, 0xFFFFFFFF, which is no
// code point, so nothing a layout produces is lost.
#include <optional>

namespace vmr::typeset {

class GlyphCharacter {
 public:
  constexpr GlyphCharacter() = default;
  constexpr GlyphCharacter(std::nullopt_t) {}                           // NOLINT: as std::optional
  constexpr GlyphCharacter(char32_t code_point) : code_(code_point) {}  // NOLINT
  constexpr GlyphCharacter(std::optional<char32_t> code_point)          // NOLINT
      : code_(code_point.value_or(kNone)) {}

  constexpr bool has_value() const { return code_ != kNone; }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr char32_t operator*() const { return code_; }
  constexpr char32_t value_or(char32_t otherwise) const { return has_value() ? code_ : otherwise; }

  friend constexpr bool operator==(GlyphCharacter, GlyphCharacter) = default;

 private:
  static constexpr char32_t kNone = 0xFFFFFFFF;
  char32_t code_ = kNone;
};

}  // namespace vmr::typeset
