#pragma once
// Layout properties of a paragraph: the last style patch that sets one wins,
// else the style's, else the default.
#include <optional>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"

namespace vmr::typeset {

struct ParagraphProperties {
  std::optional<core::OpticalMarginConfig> optical_margin;
  core::Alignment alignment = core::Alignment::Justified;
  std::optional<core::LastLineConstraintConfig> last_line_constraint;
  core::Color color = core::DeviceCmyk{0, 0, 0, 1};
  std::uint16_t weight = 400;
  std::optional<core::DropCapConfig> drop_cap;
  // Room kept at the start side, at the end side, and in addition at the
  // start of the first line (negative for a hanging first line).
  float indent_start = 0;
  float indent_end = 0;
  float first_line_indent = 0;
};

ParagraphProperties resolve_paragraph_properties(const core::ParagraphNode& paragraph,
                                                 const core::ParagraphStyle* style);

// The paragraph's last-line constraint, taken only by a shape without
// constraints of its own.
LineShape with_last_line_constraint(LineShape shape, const std::optional<core::LastLineConstraintConfig>& config);

// The shape narrowed by the paragraph's indents: every line loses the start
// and end indents, the first line the first-line indent too, and each line
// moves away from its start side (the right edge of a right-to-left
// paragraph, the left of a left-to-right one). Without indents the shape is
// returned as it is.
LineShape indented_line_shape(const LineShape& shape, const ParagraphProperties& props, bool rtl);

}  // namespace vmr::typeset
