/*
 * Adjusts glyph advances in stages, each working on the slack the one before it left, and records
 * the amounts applied in the result. Slack is positive for a short line and negative for a long
 * one. Since word and letter spacing are both bounded, the line may still miss its target.
 */
#include "paragraph/justify.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vmr::typeset {
namespace {

constexpr char32_t kFirstHebrewLetter = 0x05D0;

// Flags over U+05D0..U+05EA.
constexpr std::array<bool, 27> kDilatable = [] {
  std::array<bool, 27> flags{};
  for (char32_t c : {0x05D0, 0x05D3, 0x05D4, 0x05DA, 0x05DC, 0x05DD, 0x05E8, 0x05EA})
    flags[c - kFirstHebrewLetter] = true;
  return flags;
}();

constexpr float kMinSpaceScale = 0.8f;
constexpr float kMaxSpaceScale = 1.3f;
constexpr float kLetterSpacingEm = 0.02f;

}  // namespace

bool is_dilatable_letter(std::uint32_t ch) {
  // The lower bound comes first, as the unsigned subtraction would wrap for smaller characters.
  return ch >= kFirstHebrewLetter && ch < kFirstHebrewLetter + kDilatable.size() && kDilatable[ch - kFirstHebrewLetter];
}

JustifiedLine justify_line(std::vector<ShapedGlyph> glyphs, float target_width, float font_size, bool skip) {
  JustifiedLine out;
  out.glyphs = std::move(glyphs);
  auto& g = out.glyphs;
  if (skip || g.empty()) return out;

  float natural = 0.0f;
  for (const auto& glyph : g) natural += glyph.x_advance;
  float slack = target_width - natural;
  // A line a little short of its measure may stay so; one past it never.
  if ((slack >= 0 && slack < 0.1f) || !std::isfinite(font_size) || !std::isfinite(slack))
    return out;

  float spaces = 0.0f;
  for (const auto& glyph : g)
    if (glyph.ch == 32) spaces += glyph.x_advance;
  float e = 1.0f;
  if (spaces > 0.0f) {
    // With 20 points of spaces and 4 of slack, the scale is 1.2 and the line is done. With 10 of
    // slack it would be 1.5, is held to 1.3 and takes up 6, leaving 4 for the letters.
    e = (slack + spaces) / spaces;
    const bool enough = e >= kMinSpaceScale && e <= kMaxSpaceScale;
    e = std::clamp(e, kMinSpaceScale, kMaxSpaceScale);
    for (auto& glyph : g)
      if (glyph.ch == 32) glyph.x_advance *= e;
    out.space_scale = e;
    if (enough) return out;
    slack -= spaces * (e - 1.0f);
  }

  // A line that is still too long never shrinks letters here.
  const auto dilatable = std::count_if(g.begin(), g.end(), [](const ShapedGlyph& glyph) {
    return glyph.x_advance > 0.0f && is_dilatable_letter(glyph.ch);
  });
  if (slack > 0.0f && dilatable > 0) {
    // This share has no cap, so it takes up all the slack: 4 points over 2 letters add 2 to each.
    const float extra = slack / static_cast<float>(dilatable);
    for (auto& glyph : g)
      if (glyph.x_advance > 0.0f && is_dilatable_letter(glyph.ch)) glyph.x_advance += extra;
    out.letter_extra = extra;
    out.mode = 1;
    return out;
  }

  const auto letters = std::count_if(g.begin(), g.end(), [](const ShapedGlyph& glyph) {
    // Glyphs without an advance, such as marks, are neither counted nor widened.
    return glyph.x_advance > 0.0f && glyph.ch != 32;
  });
  if (font_size > 0.0f && letters > 1) {
    const float cap = kLetterSpacingEm * font_size;
    const float ls = std::clamp(slack / static_cast<float>(letters), -cap, cap);
    for (auto& glyph : g)
      if (glyph.x_advance > 0.0f && glyph.ch != 32) glyph.x_advance += ls;
    out.letter_spacing = ls;
    out.mode = 2;
  }
  return out;
}

}  // namespace vmr::typeset
