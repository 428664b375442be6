/*
 * Works out how far the outermost visible glyphs of a line may hang past its left and right edges.
 * Each character has a left and a right ratio, taken from the punctuation table or else the letter
 * table, which is scaled by the configured factor and capped. The ratio is then multiplied by the
 * glyph's advance to give a distance. Glyphs must come in visual order, since the first and last
 * visible ones are taken as the line's edges.
 */
#include "paragraph/optical_margins.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "records/unicode_space.hpp"

namespace vmr::typeset {
namespace {

// Fractions of the glyph's advance, before the configured factor is applied.
struct Ratio {
  float left;
  float right;
};

// Applied after scaling: at factor 1.5 a comma's 0.6 and 0.7 become 0.9 and 1.05, and both are cut
// to 0.85.
constexpr float kMaxPunctuation = 0.85f;
constexpr float kMaxLetter = 0.5f;
constexpr float kMaxFactor = 2.0f;

// No value means the character is not treated as punctuation, which sends the caller on to the
// letter ratios.
std::optional<Ratio> punctuation_ratio(std::uint32_t c) {
  switch (c) {
    case 0x21: case 0x3F:
      return Ratio{0.2f, 0.25f};
    case 0x22: case 0x27: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2039: case 0x203A:
    case 0x05F3: case 0x05F4:
      return Ratio{0.55f, 0.55f};
    case 0x28: case 0x29: case 0x5B: case 0x5D: case 0x7B: case 0x7D:
      return Ratio{0.3f, 0.3f};
    case 0x2C: case 0x2E:
      return Ratio{0.6f, 0.7f};
    case 0x2D: case 0xAD: case 0x2010: case 0x2011: case 0x05BE:
      return Ratio{0.65f, 0.7f};
    case 0x3A: case 0x3B: case 0x05C0: case 0x05C3:
      return Ratio{0.35f, 0.45f};
    case 0xAB: case 0xBB:
      return Ratio{0.4f, 0.4f};
    case 0x2013:
      return Ratio{0.35f, 0.35f};
    case 0x2014: case 0x2026:
      return Ratio{0.25f, 0.25f};
    default:
      return std::nullopt;
  }
}

// Hebrew letters U+05D0..U+05EA in alphabet order, final forms in place.
constexpr Ratio kHebrew[27] = {
    {0.06f, 0.06f},  // alef
    {0.02f, 0.04f},  // bet
    {0.06f, 0.05f},  // gimel
    {0.04f, 0.08f},  // dalet
    {0.03f, 0.03f},  // he
    {0.05f, 0.05f},  // vav
    {0.07f, 0.07f},  // zayin
    {0.02f, 0.02f},  // het
    {0.04f, 0.05f},  // tet
    {0.14f, 0.14f},  // yod
    {0.04f, 0.06f},  // final kaf
    {0.04f, 0.06f},  // kaf
    {0.06f, 0.05f},  // lamed
    {0.02f, 0.03f},  // final mem
    {0.03f, 0.04f},  // mem
    {0.03f, 0.05f},  // final nun
    {0.03f, 0.05f},  // nun
    {0.07f, 0.07f},  // samekh
    {0.07f, 0.06f},  // ayin
    {0.05f, 0.06f},  // final pe
    {0.05f, 0.06f},  // pe
    {0.06f, 0.06f},  // final tsadi
    {0.06f, 0.06f},  // tsadi
    {0.06f, 0.04f},  // qof
    {0.07f, 0.06f},  // resh
    {0.05f, 0.05f},  // shin
    {0.08f, 0.03f},  // tav
};

// The range check keeps the index within the 27 entries: U+05D9, yod, is entry 9 with 0.14 on both
// sides. Characters in neither table do not protrude.
Ratio letter_ratio(std::uint32_t c) {
  if (c >= 0x05D0 && c <= 0x05EA) return kHebrew[c - 0x05D0];
  switch (c) {
    case 'A': case 'T': case 'V': case 'W': case 'X': case 'Y': case 'v': case 'w': case 'x': case 'y':
      return {0.07f, 0.07f};
    case 'C': case 'G': case 'O': case 'Q': case 'c': case 'e': case 'o':
      return {0.06f, 0.06f};
    case 'J': case 'j':
      return {0.05f, 0.03f};
    case 'S': case 's':
      return {0.05f, 0.05f};
    case 'f': case 'r': case 't':
      return {0.03f, 0.05f};
    default:
      return {0.0f, 0.0f};
  }
}

bool is_invisible(std::uint32_t c) {
  return c == kNoCharacter || is_white_space(c);
}

// Combining marks, Hebrew points and accents, and zero-width or direction controls.
bool is_zero_width_like(std::uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 ||
         c == 0x05C2 || c == 0x05C4 || c == 0x05C5 || c == 0x05C7 || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// A mark or control counts as visible only if it takes up real width, so a point on the last
// letter does not hide that letter from the edge search.
bool is_visible(const ShapedGlyph& g) {
  if (is_invisible(g.ch)) return false;
  if (is_zero_width_like(g.ch)) return g.x_advance > 0.5f;
  return true;
}

}  // namespace

// Returns left, then right. A factor that is zero, negative or not finite gives no protrusion, and
// one above 2 acts as 2.
std::pair<float, float> protrusion_ratio(std::uint32_t ch, const core::OpticalMarginConfig& config) {
  if (!config.enabled || !std::isfinite(config.factor) || config.factor <= 0.0f) return {0.0f, 0.0f};
  const float f = std::min(config.factor, kMaxFactor);
  if (const auto p = punctuation_ratio(ch)) {
    // Punctuation obeys its own switch and returns here, so the switch for letters does not affect
    // it.
    if (!config.protrude_punctuation) return {0.0f, 0.0f};
    return {std::min(kMaxPunctuation, f * p->left), std::min(kMaxPunctuation, f * p->right)};
  }
  if (!config.protrude_glyphs) return {0.0f, 0.0f};
  const Ratio r = letter_ratio(ch);
  return {std::min(kMaxLetter, f * r.left), std::min(kMaxLetter, f * r.right)};
}

MarginProtrusion optical_margin_protrusion(std::span<const ShapedGlyph> glyphs, float font_size,
                                           const core::OpticalMarginConfig& config) {
  MarginProtrusion out;
  if (glyphs.empty() || !config.enabled) return out;
  // Stands in for an advance of 0.5 or less: 3.85 at font size 11, and never under 2.
  const float fallback = std::max(0.35f * font_size, 2.0f);
  const auto width_of = [&](const ShapedGlyph& g) { return g.x_advance > 0.5f ? g.x_advance : fallback; };

  // Spaces and glyphs without a character are passed over, so a space at the edge does not stop
  // the letter beside it from hanging. If nothing is visible, both sides keep their defaults.
  const auto first = std::find_if(glyphs.begin(), glyphs.end(), is_visible);
  if (first != glyphs.end()) {
    out.left_fraction = protrusion_ratio(first->ch, config).first;
    out.left = width_of(*first) * out.left_fraction;
  }
  // Searched from the end, so in a line with one visible glyph that glyph sets both sides. A full
  // stop with an advance of 3 at factor 1 gives 3 * 0.7 = 2.1 on the right.
  const auto last = std::find_if(glyphs.rbegin(), glyphs.rend(), is_visible);
  if (last != glyphs.rend()) {
    out.right_fraction = protrusion_ratio(last->ch, config).second;
    out.right = width_of(*last) * out.right_fraction;
  }
  return out;
}

}  // namespace vmr::typeset
