#pragma once
// The engine's layer over the constraint solver: a pair of linear expressions,
// a relation and a strength become one solver constraint, non-finite numbers
// are refused before they reach the solver, the solver's refusals become
// ConstraintError, and solved rectangles are read back in points.
#include <cstdint>
#include <string_view>

#include "vmr/base/error.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/solver/constraint_solver.hpp"

namespace vmr::typeset {

using LinearExpression = cassowary::Expression;

enum class Relation : std::uint8_t { Eq = 0, Le = 1, Ge = 2 };

enum class Strength : std::uint8_t { Weak = 0, Medium = 1, Strong = 2, Required = 3 };

double strength_weight(Strength strength);

// `lhs relation rhs`.
struct ConstraintSpec {
  LinearExpression lhs;
  LinearExpression rhs;
  Relation relation = Relation::Eq;
  Strength strength = Strength::Required;
};

// Each kind carries its whole message as the detail; the display is the
// message alone.
enum class ConstraintErrorKind : std::uint8_t { Solver, InvalidInput, InvalidPage };

std::string_view error_text(ConstraintErrorKind kind);

using ConstraintError = Error<ConstraintErrorKind>;

// lhs − rhs, refused when its constant or a coefficient is not finite (the
// constant is tested first); the solver's refusals as Solver errors.
Result<void, ConstraintErrorKind> build_constraint_expression(cassowary::Solver& solver,
                                                              ConstraintSpec spec);

Result<void, ConstraintErrorKind> constrain_at_most(cassowary::Solver& solver,
                                                    const cassowary::Variable& variable,
                                                    float value, Strength strength);
Result<void, ConstraintErrorKind> constrain_at_least(cassowary::Solver& solver,
                                                     const cassowary::Variable& variable,
                                                     float value, Strength strength);
Result<void, ConstraintErrorKind> constrain_non_negative(cassowary::Solver& solver,
                                                         const cassowary::Variable& variable);

// Expression building: terms keep their order; nothing is merged or dropped.
LinearExpression expression_of(const cassowary::Variable& variable);
LinearExpression constant_expression(double value);
LinearExpression expression_sum(const LinearExpression& a, const LinearExpression& b);
LinearExpression expression_difference(const LinearExpression& a, const LinearExpression& b);
LinearExpression right_edge(const cassowary::Variable& x, const cassowary::Variable& width);

// The four solved values to the nearest 1/10000 pt (halves away from zero);
// a value that is not finite reads as 0.
Rect read_rect(const cassowary::Solver& solver, const cassowary::Variable& x,
               const cassowary::Variable& y, const cassowary::Variable& width,
               const cassowary::Variable& height);

}  // namespace vmr::typeset
