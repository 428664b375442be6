/*
 * Checks the path from page size and margins to the content rectangle, and the thin layer over the
 * constraint solver beneath it. The page tests compare the area for left and right pages, and the
 * refusal text next to the area that is still returned when the constraints are refused. The layer
 * tests cover what is turned away before the solver, what the solver itself refuses, how
 * expressions are joined and how solved values are read back.
 */
#include "vmr/typeset/pages/page_area.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vmr::typeset {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PageArea, A4OnBothSides) {
  const PageSetup a4;
  // The width is 595.28 - 85.04 - 56.69 = 453.55 on both sides. Mirroring only swaps which margin
  // lies on the left, so x changes and the width does not.
  EXPECT_EQ(page_content_area(a4, false), (Rect{85.04f, 70.87f, 453.55f, 714.33f}));
  EXPECT_EQ(page_content_area(a4, true), (Rect{56.69f, 70.87f, 453.55f, 714.33f}));
}

TEST(PageArea, UnusablePagesFallBackToTheDirectArea) {
  struct Case {
    const char* name;
    float width, height, inside, outside;
    const char* error;
    Rect area;  // for mirror false
  };
  // The fallback area keeps the inside and top margins as its corner and holds the width at 0: 100
  // - 60 - 50 = -10 becomes 0. A printable width of exactly 0 is refused too. NaN gets past the
  // size checks, as the message shows, and is stopped by the check for finite numbers.
  const Case cases[] = {
      {"zero width", 0, 841.89f, 85.04f, 56.69f, "Non-positive page dimensions: 0 x 841.89",
       Rect{85.04f, 70.87f, 0, 714.33f}},
      {"margins wider than the page", 100, 841.89f, 60, 50,
       "Margins exceed page dimensions: printable -10 x 714.33", Rect{60, 70.87f, 0, 714.33f}},
      {"margins exactly the page", 110, 841.89f, 60, 50,
       "Margins exceed page dimensions: printable 0 x 714.33", Rect{60, 70.87f, 0, 714.33f}},
      {"a NaN width reaches the solver layer", kNaN, 841.89f, 85.04f, 56.69f,
       "Expression constant must be finite", Rect{85.04f, 70.87f, 0, 714.33f}},
  };
  for (const Case& c : cases) {
    PageSetup setup;
    setup.page_width_pt = c.width;
    setup.page_height_pt = c.height;
    setup.margin_inside_pt = c.inside;
    setup.margin_outside_pt = c.outside;
    cassowary::Solver solver;
    const PageBoxVariables box;
    // The top and bottom margins repeat the PageSetup defaults, which the setup above leaves
    // alone. If those defaults change, these two numbers and the expected areas must follow.
    const auto added = add_margin_constraints(
        box, solver, MarginSpec{c.width, c.height, c.inside, c.outside, 70.87f, 56.69f, false});
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error().display(), c.error) << c.name;
    const Rect area = page_content_area(setup, false);
    EXPECT_FLOAT_EQ(area.x, c.area.x) << c.name;
    EXPECT_FLOAT_EQ(area.y, c.area.y) << c.name;
    // Compared exactly, because the width must be a true 0 and not a NaN or a small remainder.
    EXPECT_EQ(area.width, c.area.width) << c.name;
    EXPECT_FLOAT_EQ(area.height, c.area.height) << c.name;
  }
}

TEST(PageArea, MessagesWriteNumbersPlainly) {
  cassowary::Solver solver;
  const PageBoxVariables box;
  // The values are chosen so that common formatting would switch to an exponent or print the
  // float's stray digits.
  const auto added =
      add_margin_constraints(box, solver, MarginSpec{-1e20f, 0.000125f, 0, 0, 0, 0, false});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().display(),
            "Non-positive page dimensions: -100000000000000000000 x 0.000125");
  EXPECT_EQ(added.error().kind, ConstraintErrorKind::InvalidPage);
}

TEST(ConstraintLayer, RefusesNonFiniteNumbersConstantFirst) {
  cassowary::Solver solver;
  const cassowary::Variable x;
  struct Case {
    LinearExpression lhs;
    LinearExpression rhs;
    const char* message;
  };
  // The first case has a bad constant and a bad coefficient, and the message must name the
  // constant. The third hides its NaN behind a good term, so looking at the first term is not
  // enough.
  const Case cases[] = {
      {LinearExpression{{{x, kInf}}, kInf}, constant_expression(0),
       "Expression constant must be finite"},
      {expression_of(x), constant_expression(kNaN), "Expression constant must be finite"},
      {LinearExpression{{{x, 1.0}, {x, kNaN}}, 0}, constant_expression(1),
       "Expression coefficient must be finite"},
      {expression_of(x), LinearExpression{{{x, -kInf}}, 0},
       "Expression coefficient must be finite"},
  };
  for (const Case& c : cases) {
    const auto built = build_constraint_expression(
        solver, ConstraintSpec{c.lhs, c.rhs, Relation::Eq, Strength::Required});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().kind, ConstraintErrorKind::InvalidInput);
    EXPECT_EQ(built.error().display(), c.message);
  }
  // Nothing reached the solver.
  ASSERT_TRUE(constrain_at_least(solver, x, 3.5f, Strength::Required));
  EXPECT_EQ(solver.value(x), 3.5);
}

TEST(ConstraintLayer, SolverRefusalsCarryTheirTexts) {
  cassowary::Solver solver;
  const cassowary::Variable x;
  ASSERT_TRUE(constrain_at_most(solver, x, 10, Strength::Required));
  // The refused constraint must leave the solver usable: the next step adds to the same solver and
  // still finds the bound of 10 in force.
  const auto conflict = constrain_at_least(solver, x, 20, Strength::Required);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().kind, ConstraintErrorKind::Solver);
  EXPECT_EQ(conflict.error().display(), "Unsatisfiable required constraint");
  // A weaker wish beyond the bound is not a refusal; the bound holds.
  ASSERT_TRUE(constrain_at_least(solver, x, 20, Strength::Strong));
  EXPECT_EQ(solver.value(x), 10);
}

TEST(ConstraintLayer, ExpressionsKeepTheirTermsInOrder) {
  const cassowary::Variable a, b, c;
  const LinearExpression sum =
      expression_sum(LinearExpression{{{a, 2}}, 1}, LinearExpression{{{a, 3}, {b, 0}}, 4});
  // Terms are appended, not merged: a stays twice, with 2 and 3, and b stays with its coefficient
  // of 0. Only the constants are added up, 1 + 4 = 5.
  ASSERT_EQ(sum.terms.size(), 3u);
  EXPECT_EQ(sum.terms[1].variable, a);
  EXPECT_EQ(sum.terms[2].coefficient, 0);
  EXPECT_EQ(sum.constant, 5);
  const LinearExpression difference =
      expression_difference(right_edge(a, b), LinearExpression{{{c, 2}}, 1.5});
  // The right edge gives two terms, position and size; the subtracted side follows with its signs
  // turned.
  ASSERT_EQ(difference.terms.size(), 3u);
  EXPECT_EQ(difference.terms[2].variable, c);
  EXPECT_EQ(difference.terms[2].coefficient, -2);
  EXPECT_EQ(difference.constant, -1.5);
}

TEST(ConstraintLayer, ReadRectRoundsToATenThousandthAndZeroesNonFinite) {
  cassowary::Solver solver;
  const cassowary::Variable x, y, w, h;
  // An ASSERT inside the lambda leaves only the lambda, so a failed pin is reported but the test
  // runs on.
  auto pin = [&](const cassowary::Variable& v, double value) {
    const auto added = build_constraint_expression(
        solver, ConstraintSpec{expression_of(v), constant_expression(value), Relation::Eq,
                               Strength::Required});
    ASSERT_TRUE(added);
  };
  pin(x, 12.34566);
  pin(y, -0.00006);
  pin(w, 1e300);  // finite in the solver, beyond a float once narrowed
  // -0.00006 is nearer to -0.0001 than to 0. No constraint mentions h, and it reads as 0.
  EXPECT_EQ(read_rect(solver, x, y, w, h), (Rect{12.3457f, -0.0001f, kInf, 0}));
}

}  // namespace
}  // namespace vmr::typeset
