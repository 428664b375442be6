#pragma once
// The typeset result's line records: a laid-out line, its placed glyphs and
// its runs of equal style for preview. Lengths in points; a line's glyphs are
// in visual order, left to right, and its text in logical order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vmr/core/color.hpp"
#include "vmr/core/ids.hpp"

namespace vmr::typeset {

struct PositionedGlyph {
  std::uint32_t glyph_id = 0;
  std::uint32_t cluster = 0;  // byte offset in the paragraph text
  float x = 0;                // glyph origin from the frame's left edge
  float y = 0;                // offset from the baseline, as shaped
  float width = 0;            // the advance
  float height = 0;           // the run's font size
  std::optional<char32_t> character;
  std::uint16_t font_index = 0;   // into the line's fonts
  std::uint16_t color_index = 0;  // into the line's colors
  bool underline = false;
  bool italic = false;

  friend bool operator==(const PositionedGlyph&, const PositionedGlyph&) = default;
};

struct VisualRun {
  std::string text;
  std::string font_family;
  float font_size_pt = 0;
  std::uint16_t font_weight = 400;
  bool italic = false;
  bool underline = false;
  std::string color_css;
  core::Color color;

  friend bool operator==(const VisualRun&, const VisualRun&) = default;
};

struct LineLayout {
  std::size_t line_index = 0;
  std::optional<core::Ulid> paragraph_id;
  float baseline_y = 0;  // bottom of the line's box, from the container's top
  float height = 0;
  float width = 0;  // sum of glyph advances after justification
  std::vector<PositionedGlyph> glyphs;
  std::string text;
  bool is_rtl = false;
  std::vector<std::string> fonts;  // indexed by a glyph's font_index
  bool is_drop_cap = false;
  float x_offset = 0;
  std::vector<core::Color> colors;  // indexed by a glyph's color_index; 0 is the paragraph colour
  std::vector<VisualRun> visual_runs;

  friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

}  // namespace vmr::typeset
