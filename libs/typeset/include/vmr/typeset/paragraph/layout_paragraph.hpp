#pragma once
// One paragraph into its typeset lines: bidi levels, words shaped into boxes
// and glue, total-fit line breaking, and per line the glyphs in visual order,
// aligned, justified and with optical margins, plus the lines that keep room
// for the paragraph's ornament and image.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {

// The breaker's tolerance for paragraph text.
inline constexpr float kParagraphTolerance = 2.0f;

// What the line breaker and justification decided for one laid-out line, for
// diagnosis: the adjustment ratio of its glue, the line's demerits, and how
// justification filled it (the mode and the points added to each dilatable
// letter). NaN where the breaker did not make the line (attachment and
// drop-cap lines) or recorded nothing (the demerits of a paragraph set as one
// line because no pass succeeded); no mode where the line was not justified.
struct LineBreakTrace {
  float adjustment_ratio = std::numeric_limits<float>::quiet_NaN();
  double demerits = std::numeric_limits<double>::quiet_NaN();
  std::optional<std::uint8_t> justification_mode;
  float letter_extra = 0;
};

// Never fails: an invalid shape gives no lines, invalid sizes fall back to
// 11 pt and 1.3 x the size. `typography` null means the default settings.
// `trace`, when given, receives one entry per returned line.
std::vector<LineLayout> layout_paragraph(const FontChain& chain,
                                         const core::ParagraphNode& paragraph,
                                         const core::ParagraphStyle* style, const LineShape& shape,
                                         float font_size, float line_height,
                                         const TypographySettings* typography,
                                         std::vector<LineBreakTrace>* trace = nullptr);

// Keeps `trace` in step with lines after the attachment lines were added
// (an ornament placed before the paragraph comes first).
void align_trace_with_attachments(const core::ParagraphNode& paragraph, std::size_t line_count,
                                  std::vector<LineBreakTrace>& trace);

// Adds the ornament and image lines to a paragraph's lines and numbers all
// lines from 0.
void add_attachment_lines(const core::ParagraphNode& paragraph, float column_width, bool is_rtl,
                          std::vector<LineLayout>& lines);

}  // namespace vmr::typeset
