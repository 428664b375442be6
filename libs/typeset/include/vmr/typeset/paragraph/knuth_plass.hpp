#pragma once
// Total-fit line breaking over boxes, glue and penalties.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

struct Box {
  std::string_view text;                // the characters of the run, borrowed from the paragraph
  std::span<const ShapedGlyph> glyphs;  // clusters relative to the paragraph text; borrowed
                                        // from whoever made the items, for as long as they live
  float width = 0;
};

struct Glue {
  float width = 0;
  float stretch = 0;
  float shrink = 0;
};

// value >= 10000 never breaks; value <= -10000 forces a break.
struct Penalty {
  float width = 0;
  float value = 0;
  bool flagged = false;
};

using KnuthPlassItem = std::variant<Box, Glue, Penalty>;

inline constexpr float kPenaltyInfinity = 10000.0f;

struct LineShape {
  std::vector<float> widths;
  std::vector<float> indents;
  std::uint64_t min_words = 1;
  float min_width_pt = 0;
  float min_width_ratio = 0;
  float last_line_max_ratio = 1.0f;
  bool balance_slack = false;
  bool repeat_last = true;
};

struct LineBreak {
  std::uint64_t start = 0;  // first item of the line
  std::uint64_t end = 0;    // one past its last item
  float natural_width = 0;
  float line_width = 0;
  float indent = 0;
  float adjustment_ratio = 0;
};

LineShape uniform_line_shape(float width);

// Width and indent of line k: entry k, else the last entry when repeat_last
// is set, else 0.
float shape_width(const LineShape& shape, std::size_t k);
float shape_indent(const LineShape& shape, std::size_t k);

// Any of the last-line constraints is switched on.
bool has_last_line_constraints(const LineShape& shape);

// Never fails: invalid input gives an empty list.
std::vector<LineBreak> knuth_plass_break(std::span<const KnuthPlassItem> items,
                                         const LineShape& shape, float tolerance);

// The same lines together with each line's own demerits (the line's share of
// the paragraph total), for diagnosis. `demerits` is empty when no pass found
// a solution and the paragraph became a single line.
struct LineBreaksWithDemerits {
  std::vector<LineBreak> lines;
  std::vector<double> demerits;
};

LineBreaksWithDemerits knuth_plass_break_with_demerits(std::span<const KnuthPlassItem> items,
                                                       const LineShape& shape, float tolerance);

}  // namespace vmr::typeset
