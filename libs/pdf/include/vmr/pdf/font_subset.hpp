#pragma once
// One embedded font: the TrueType subset program in a fixed glyph order, and
// everything its font dictionaries need (widths, BaseFont with its subset tag,
// metrics in 1000-unit glyph space, the glyph-to-Unicode map). Glyph ids in
// page content and W arrays are always the subset's.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vmr::pdf {

inline constexpr std::uint32_t kNoCodePoint = 0xFFFFFFFF;

struct SubsetFont {
  std::vector<std::uint8_t> font_data;
  std::string base_font;      // tag "+" PostScript name
  std::vector<float> widths;  // by new glyph id
  std::array<float, 4> bbox{};
  std::map<std::uint16_t, std::uint32_t> to_unicode;  // new glyph id -> code point
  std::map<std::uint16_t, std::uint16_t> glyph_map;   // old glyph id -> its first new glyph id
  float ascent = 0, descent = 0, cap_height = 0;
  float italic_angle = 0;
  std::uint16_t units_per_em = 0;
};

// A glyph of the subset: old glyph id, code point or kNoCodePoint, and for a
// moved copy the shift of its outline in the face's units.
struct GlyphUse {
  std::uint16_t glyph = 0;
  std::uint32_t code_point = kNoCodePoint;
  std::int16_t dx = 0, dy = 0;

  bool moved() const { return dx != 0 || dy != 0; }
  friend auto operator<=>(const GlyphUse&, const GlyphUse&) = default;
};

// Glyph 0 first, then each listed glyph below the face's glyph count, once, in
// list order, and again as a copy wherever it is listed for another character
// than its first or with a shift (each copy once): a moved copy is a
// composite glyph of the glyph alone, shifted, with its advance.
// Composite glyphs' components follow. The error is the text the export
// shows.
std::expected<SubsetFont, std::string> subset_font_for_pdf(std::span<const std::uint8_t> face_data,
                                                           std::span<const GlyphUse> glyphs);

// The ToUnicode CMap text: one-glyph bfrange entries, 100 to a block. A glyph
// of `clusters` (new id -> UTF-8 text: a ligature's characters) maps to all of
// that text instead of its code point.
std::string write_to_unicode_cmap(const std::map<std::uint16_t, std::uint32_t>& to_unicode,
                                  const std::map<std::uint16_t, std::string>& clusters = {});

}  // namespace vmr::pdf
