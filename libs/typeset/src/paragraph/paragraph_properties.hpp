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
};

ParagraphProperties resolve_paragraph_properties(const core::ParagraphNode& paragraph,
                                                 const core::ParagraphStyle* style);

// The paragraph's last-line constraint, taken only by a shape without
// constraints of its own.
LineShape with_last_line_constraint(LineShape shape, const std::optional<core::LastLineConstraintConfig>& config);

}  // namespace vmr::typeset
