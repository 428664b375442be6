#pragma once
// Justifying one line of shaped glyphs (visual order) to a target width the
// way Hebrew books do: word spaces within narrow bounds first, then widening
// the dilatable letters, and letter spacing only as a last resort.
#include <cstdint>
#include <vector>

#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

struct JustifiedLine {
  std::vector<ShapedGlyph> glyphs;  // advances adjusted
  float space_scale = 1.0f;         // factor applied to every space advance
  float letter_extra = 0.0f;        // points added to each dilatable letter
  float letter_spacing = 0.0f;      // points added to every non-space glyph
  std::uint8_t mode = 0;            // 0 spaces or nothing, 1 dilatable letters, 2 letter spacing
};

// The Hebrew letters that may be widened: alef, dalet, he, final kaf, lamed,
// final mem, resh, tav.
bool is_dilatable_letter(std::uint32_t ch);

JustifiedLine justify_line(std::vector<ShapedGlyph> glyphs, float target_width, float font_size, bool skip);

}  // namespace vmr::typeset
