#pragma once
// How far the first and last visible glyphs of a line may hang into the
// margins: hanging punctuation and optical alignment of letter shapes.
#include <cstdint>
#include <span>
#include <utility>

#include "vmr/core/styles.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

struct MarginProtrusion {
  float left = 0.0f;   // points the line may move into the left margin
  float right = 0.0f;  // points into the right margin
  float left_fraction = 0.0f;
  float right_fraction = 0.0f;
};

// (left, right) fractions of the glyph's advance.
std::pair<float, float> protrusion_ratio(std::uint32_t ch, const core::OpticalMarginConfig& config);

// The glyphs in visual order, left to right.
MarginProtrusion optical_margin_protrusion(std::span<const ShapedGlyph> glyphs, float font_size,
                                           const core::OpticalMarginConfig& config);

}  // namespace vmr::typeset
