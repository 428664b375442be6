#pragma once
// Building one typeset line from a chosen break: visual runs, bidi
// reordering, alignment, justification and optical margins.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "paragraph/word_items.hpp"
#include "vmr/core/color.hpp"
#include "vmr/core/enums.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/records/shared_list.hpp"

namespace vmr::typeset {

// The stretch of the glue that fills a line ended by a line break inside its
// paragraph; such glue draws nothing.
inline constexpr float kLineBreakFill = 1e6f;

// What every line of one paragraph is built from.
struct LineMaterial {
  std::span<const KnuthPlassItem> items;
  std::span<const RunStyle> run_styles;  // in step with items
  // Made once for the paragraph: every line of it shares these two lists.
  SharedList<core::Color> palette;
  SharedList<std::string> fonts;
  core::Color paragraph_color;
  std::uint32_t space_glyph = 3;
  float space_width = 0;
  float font_size = 11;
  float line_height = 14.3f;
  const core::OpticalMarginConfig* optical_margin = nullptr;  // only when enabled
  core::Alignment alignment = core::Alignment::Justified;
  bool is_rtl = false;
  core::Ulid paragraph_id;
};

// `trace`, when given, receives how the line was justified.
LineLayout assemble_line(const LineMaterial& material, const LineBreak& line,
                         std::size_t line_index, bool is_last, LineBreakTrace* trace = nullptr);

}  // namespace vmr::typeset
