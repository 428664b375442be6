#pragma once
// One glyph of a laid-out line, as the typeset result hands it out (a line
// keeps its glyphs compactly in a GlyphList).
#include <cstdint>

#include "vmr/typeset/records/glyph_character.hpp"

namespace vmr::typeset {

// The weight from which text is bold, in the face chosen and, where the face
// is lighter, drawn emboldened.
inline constexpr std::uint16_t kBoldWeight = 600;

struct PositionedGlyph {
  std::uint32_t glyph_id = 0;
  std::uint32_t cluster = 0;      // byte offset in the paragraph text
  float x = 0;                    // glyph origin from the frame's left edge
  float y = 0;                    // offset from the baseline, as shaped
  float width = 0;                // the advance
  float height = 0;               // the run's font size
  float dilation = 0;             // points justification added to a dilatable letter's advance
  GlyphCharacter character;       // none when the glyph stands for no character
  std::uint16_t font_index = 0;   // into the line's fonts
  std::uint16_t color_index = 0;  // into the line's colors
  bool underline = false;
  bool italic = false;
  bool bold = false;      // the run asks for a weight of kBoldWeight or more
  bool fallback = false;  // set in a face other than the one its style names

  friend bool operator==(const PositionedGlyph&, const PositionedGlyph&) = default;
};
static_assert(sizeof(PositionedGlyph) <= 40);

}  // namespace vmr::typeset
