/*
 * Turns a comparison of two linear expressions into a constraint for the Cassowary solver and
 * reads solved values back as floats. The helpers that compare a variable with a number go through
 * build_constraint_expression, which moves both sides to the left, checks the numbers, translates
 * relation and strength, and adds the result to the solver passed in. Nothing is kept here:
 * constraints accumulate in that solver, so read_rect reflects what was added to it before the
 * call.
 */
#include "vmr/typeset/solver/constraint_expression.hpp"

#include <cmath>
#include <utility>

namespace vmr::typeset {
namespace {

cassowary::Relation solver_relation(Relation relation) {
  switch (relation) {
    case Relation::Le:
      return cassowary::Relation::Le;
    case Relation::Ge:
      return cassowary::Relation::Ge;
    case Relation::Eq:
      break;
  }
  return cassowary::Relation::Eq;
}

Result<void, ConstraintErrorKind> compare_with_number(cassowary::Solver& solver,
                                                      const cassowary::Variable& variable,
                                                      float value, Relation relation,
                                                      Strength strength) {
  // The number becomes a constant-only right side, so x >= 100 reaches the solver as x - 100 >= 0.
  return build_constraint_expression(
      solver,
      ConstraintSpec{expression_of(variable), constant_expression(value), relation, strength});
}

float read_value(const cassowary::Solver& solver, const cassowary::Variable& variable) {
  const double v = solver.value(variable);
  // A NaN or infinite solution is read as 0 rather than passed on into a rectangle.
  if (!std::isfinite(v)) return 0.0f;
  // Four decimals hide the small residue that pivoting can leave: 99.99999999 becomes 100, and
  // 33.33333333 becomes 33.3333.
  return static_cast<float>(std::round(v * 10000.0) / 10000.0);
}

}  // namespace

double strength_weight(Strength strength) {
  switch (strength) {
    case Strength::Weak:
      return cassowary::strength::kWeak;
    case Strength::Medium:
      return cassowary::strength::kMedium;
    case Strength::Strong:
      return cassowary::strength::kStrong;
    case Strength::Required:
      break;
  }
  return cassowary::strength::kRequired;
}

std::string_view error_text(ConstraintErrorKind) {
  return "";
}

Result<void, ConstraintErrorKind> build_constraint_expression(cassowary::Solver& solver,
                                                              ConstraintSpec spec) {
  LinearExpression difference = expression_difference(spec.lhs, spec.rhs);
  // Catches an infinite or NaN constant from either side, also infinity minus infinity, which is
  // NaN. The checks have to run before the expression is moved into the constraint.
  if (!std::isfinite(difference.constant)) {
    return fail(ConstraintErrorKind::InvalidInput, "Expression constant must be finite");
  }
  for (const cassowary::Term& term : difference.terms) {
    if (!std::isfinite(term.coefficient)) {
      return fail(ConstraintErrorKind::InvalidInput, "Expression coefficient must be finite");
    }
  }
  // The constraint is local and no handle to it is returned, so a caller cannot later remove what
  // this call added.
  const cassowary::Constraint constraint(std::move(difference), solver_relation(spec.relation),
                                         strength_weight(spec.strength));
  const auto added = solver.add_constraint(constraint);
  if (added) return {};
  switch (added.error().kind) {
    case cassowary::SolverErrorKind::DuplicateConstraint:
      return fail(ConstraintErrorKind::Solver, "Duplicate required constraint");
    case cassowary::SolverErrorKind::UnsatisfiableConstraint:
      return fail(ConstraintErrorKind::Solver, "Unsatisfiable required constraint");
    case cassowary::SolverErrorKind::UnknownConstraint:
    case cassowary::SolverErrorKind::Internal:
      break;
  }
  return fail(ConstraintErrorKind::Solver, "Internal solver error: " + added.error().detail);
}

Result<void, ConstraintErrorKind> constrain_at_most(cassowary::Solver& solver,
                                                    const cassowary::Variable& variable,
                                                    float value, Strength strength) {
  return compare_with_number(solver, variable, value, Relation::Le, strength);
}

Result<void, ConstraintErrorKind> constrain_at_least(cassowary::Solver& solver,
                                                     const cassowary::Variable& variable,
                                                     float value, Strength strength) {
  return compare_with_number(solver, variable, value, Relation::Ge, strength);
}

Result<void, ConstraintErrorKind> constrain_non_negative(cassowary::Solver& solver,
                                                         const cassowary::Variable& variable) {
  // At required strength the solver refuses a conflicting required constraint instead of letting
  // the variable go below zero.
  return compare_with_number(solver, variable, 0.0f, Relation::Ge, Strength::Required);
}

LinearExpression expression_of(const cassowary::Variable& variable) {
  return LinearExpression{{{variable, 1.0}}, 0.0};
}

LinearExpression constant_expression(double value) {
  return LinearExpression{{}, value};
}

LinearExpression expression_sum(const LinearExpression& a, const LinearExpression& b) {
  // Terms are appended without merging, so a variable used in both expressions occurs twice; the
  // solver adds such coefficients up when it builds its row.
  LinearExpression sum = a;
  sum.terms.insert(sum.terms.end(), b.terms.begin(), b.terms.end());
  sum.constant += b.constant;
  return sum;
}

LinearExpression expression_difference(const LinearExpression& a, const LinearExpression& b) {
  LinearExpression difference = a;
  for (const cassowary::Term& term : b.terms)
    difference.terms.push_back({term.variable, -term.coefficient});
  difference.constant -= b.constant;
  return difference;
}

LinearExpression right_edge(const cassowary::Variable& x, const cassowary::Variable& width) {
  // The edge is an expression, not a variable, so it follows x and width without a constraint
  // tying it to them.
  return LinearExpression{{{x, 1.0}, {width, 1.0}}, 0.0};
}

Rect read_rect(const cassowary::Solver& solver, const cassowary::Variable& x,
               const cassowary::Variable& y, const cassowary::Variable& width,
               const cassowary::Variable& height) {
  // The four values are rounded separately, and a variable the solver has not met reads as 0.
  return Rect{read_value(solver, x), read_value(solver, y), read_value(solver, width),
              read_value(solver, height)};
}

}  // namespace vmr::typeset
