#pragma once
// A shaped glyph with only a character and an advance, for line-level tests.
#include <cstdint>

#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset::testing {

inline ShapedGlyph glyph(std::uint32_t ch, float advance) {
  ShapedGlyph g;
  g.ch = ch;
  g.glyph_id = ch;
  g.x_advance = advance;
  return g;
}

}  // namespace vmr::typeset::testing
