/*
 * Works out the rectangle of a page that is left for content once the margins are taken off. The
 * margins and page size go into a constraint solver as required equations, and the content box is
 * read back from the solution. When the page is rejected or a constraint fails, the same rectangle
 * comes from plain subtraction, with sizes kept at 0 or above. A caller of `page_content_area`
 * therefore gets a rectangle either way and sees no error.
 */
#include "vmr/typeset/pages/page_area.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace vmr::typeset {
namespace {

// The shortest digits that read back as the same float, laid out without an
// exponent; a whole number has no decimal point.
std::string plain_number(float value) {
  // NaN and the infinities are handled first because their text has no exponent for the parsing
  // below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
  const std::string text(buf, end);  // [-]d[.ddd]e±XX
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  std::string sign;
  if (mantissa.front() == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // Zero is left early and keeps its sign, so negative zero prints as "-0".
  if (digits == "0") return sign + "0";
  const int n = static_cast<int>(digits.size());
  // The exponent reaches past the last digit, so zeros fill the gap: 600 arrives as digit 6 with
  // exponent 2 and gets two zeros.
  if (exponent >= n - 1)
    return sign + digits + std::string(static_cast<std::size_t>(exponent - (n - 1)), '0');
  // The point falls among the digits: 595.5 has digits 5955 and exponent 2, so three digits stand
  // before it.
  if (exponent >= 0) {
    const auto point = static_cast<std::size_t>(exponent + 1);
    return sign + digits.substr(0, point) + "." + digits.substr(point);
  }
  // Values below 1 need zeros after the point: 0.05 is digit 5 with exponent -2, which gives one
  // zero.
  return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
}

Result<void, ConstraintErrorKind> equal(cassowary::Solver& solver, const LinearExpression& lhs,
                                        const LinearExpression& rhs) {
  return build_constraint_expression(solver,
                                     ConstraintSpec{lhs, rhs, Relation::Eq, Strength::Required});
}

// max(value, 0) that gives 0 for NaN, as a width or height must.
float clamp_non_negative(float value) {
  return value > 0 ? value : 0.0f;
}

}  // namespace

// Checks the page before it touches the solver, so a rejected page adds no constraints. A failure
// later on returns at once and leaves the constraints added up to then in the solver.
Result<void, ConstraintErrorKind> add_margin_constraints(const PageBoxVariables& b,
                                                         cassowary::Solver& solver,
                                                         const MarginSpec& spec) {
  const float w = spec.page_width;
  const float h = spec.page_height;
  // Mirroring swaps only the side margins; top and bottom stay as they are.
  const float left = spec.mirror ? spec.outside : spec.inside;
  const float right = spec.mirror ? spec.inside : spec.outside;
  if (w <= 0 || h <= 0) {
    return fail(ConstraintErrorKind::InvalidPage,
                "Non-positive page dimensions: " + plain_number(w) + " x " + plain_number(h));
  }
  // An area of exactly zero is refused as well, not just a negative one.
  const float printable_width = w - left - right;
  const float printable_height = h - spec.top - spec.bottom;
  if (printable_width <= 0 || printable_height <= 0) {
    return fail(ConstraintErrorKind::InvalidPage, "Margins exceed page dimensions: printable " +
                                                      plain_number(printable_width) + " x " +
                                                      plain_number(printable_height));
  }

  using V = const cassowary::Variable&;
  auto fixed = [&](V v, float value) {
    return equal(solver, expression_of(v), constant_expression(value));
  };
  auto of = [](V v) { return expression_of(v); };
  // The pairs hold references to the caller's variables, so the constraints apply to the very
  // variables that are read back after solving.
  const std::pair<V, float> fixed_values[] = {
      {b.page_x, 0.0f},         {b.page_y, 0.0f},
      {b.page_width, w},        {b.page_height, h},
      {b.left_margin, left},    {b.right_margin, right},
      {b.top_margin, spec.top}, {b.bottom_margin, spec.bottom},
  };
  for (const auto& [variable, value] : fixed_values) {
    if (auto done = fixed(variable, value); !done) return done;
  }
  // The content box follows from the values fixed above: a page 400 wide with margins of 50 left
  // and 40 right gives x 50 and width 310.
  const std::pair<V, LinearExpression> derived[] = {
      {b.area_x, expression_sum(of(b.page_x), of(b.left_margin))},
      {b.area_y, expression_sum(of(b.page_y), of(b.top_margin))},
      {b.area_width, expression_difference(of(b.page_width),
                                           expression_sum(of(b.left_margin), of(b.right_margin)))},
      {b.area_height, expression_difference(of(b.page_height),
                                            expression_sum(of(b.top_margin), of(b.bottom_margin)))},
  };
  for (const auto& [variable, expression] : derived) {
    if (auto done = equal(solver, of(variable), expression); !done) return done;
  }
  if (auto done = constrain_non_negative(solver, b.area_width); !done) return done;
  return constrain_non_negative(solver, b.area_height);
}

// Each call solves with its own solver and variables, so nothing carries over from one page to the
// next.
Rect page_content_area(const PageSetup& setup, bool mirror) {
  cassowary::Solver solver;
  const PageBoxVariables box;
  const MarginSpec spec{setup.page_width_pt,
                        setup.page_height_pt,
                        setup.margin_inside_pt,
                        setup.margin_outside_pt,
                        setup.margin_top_pt,
                        setup.margin_bottom_pt,
                        mirror};
  if (add_margin_constraints(box, solver, spec)) {
    return read_rect(solver, box.area_x, box.area_y, box.area_width, box.area_height);
  }
  // The same sums without the solver. Margins of 250 and 200 on a page 400 wide give a width of 0,
  // while x stays at the margin.
  return Rect{
      mirror ? setup.margin_outside_pt : setup.margin_inside_pt, setup.margin_top_pt,
      clamp_non_negative(setup.page_width_pt - setup.margin_inside_pt - setup.margin_outside_pt),
      clamp_non_negative(setup.page_height_pt - setup.margin_top_pt - setup.margin_bottom_pt)};
}

}  // namespace vmr::typeset
