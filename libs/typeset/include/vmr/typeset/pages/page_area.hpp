#pragma once
// The printable area of a page: the page box, its area and its four margins
// tied together in the constraint solver. `mirror` puts the inside margin at
// the right (page_is_mirrored says for which pages).
#include <cstdint>

#include "vmr/typeset/records/page_setup.hpp"
#include "vmr/typeset/solver/constraint_expression.hpp"

namespace vmr::typeset {

// Twelve variables, created fresh and owned by the caller.
struct PageBoxVariables {
  cassowary::Variable page_x, page_y, page_width, page_height;
  cassowary::Variable area_x, area_y, area_width, area_height;
  cassowary::Variable left_margin, right_margin, top_margin, bottom_margin;
};

struct MarginSpec {
  float page_width = 0;
  float page_height = 0;
  float inside = 0;
  float outside = 0;
  float top = 0;
  float bottom = 0;
  bool mirror = false;  // the inside margin is the right one
};

// Fails with InvalidPage on a page that is not positive or margins that leave
// no printable area, or with the first refusal of the layer.
Result<void, ConstraintErrorKind> add_margin_constraints(const PageBoxVariables& box,
                                                         cassowary::Solver& solver,
                                                         const MarginSpec& spec);

// Whether a page's inside margin is its right one: the even pages of a book
// bound on the left, the odd pages of a right-to-left book, which is bound
// on the right.
inline bool page_is_mirrored(std::uint64_t page_number, bool right_to_left) {
  return (page_number % 2 == 0) != right_to_left;
}

// Never fails: a setup the solver refuses gets the area computed directly,
// its width and height held at 0 or more.
Rect page_content_area(const PageSetup& setup, bool mirror);

}  // namespace vmr::typeset
