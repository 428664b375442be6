#pragma once
// The columns of a multi-flow page: the text frames of a page template are
// put in column order by their roles, slots and flow names, each column gets
// its share of the printable width (fixed shares by role, the template's
// proportions, or equal widths), and the geometry is solved with the
// constraint solver. Band frames get a zero-height line at the foot of the
// text area; page placement sizes them itself.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vmr/typeset/commentary/page_template.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/solver/constraint_expression.hpp"

namespace vmr::typeset {

struct FrameRect {
  std::string name;  // a flow id, or a name page placement makes
  Rect rect;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// Fresh solver variables of one column.
struct ColumnVariables {
  std::string name;
  cassowary::Variable x, y, width, height;
};

// Never fails: an empty or too small page, or a refused margin or column
// constraint, gives every frame a zero-size rectangle at the top-left of the
// text area. `vertical_margin` is used above and below the text; `mirror`
// puts the outside margin at the left.
std::vector<FrameRect> layout_multi_flow(float page_width, float page_height, float inside,
                                         float outside, float vertical_margin,
                                         std::span<const FrameTemplate> frames, bool mirror);

// Makes neighbouring column widths equal (no proportions) or proportional to
// the shares. The first refused constraint ends it; those before it stay.
Result<void, ConstraintErrorKind> validate_column_proportions(
    std::span<const ColumnVariables> columns, const std::optional<std::vector<float>>& proportions,
    cassowary::Solver& solver, Strength strength);

}  // namespace vmr::typeset
