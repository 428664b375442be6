#pragma once
// A Cassowary solver: linear equalities and inequalities with strengths,
// added and removed one at a time. Required constraints must all hold; the
// others are satisfied as far as their weighted errors allow, the heavier
// first. The tableau is kept in solved form with a primal simplex step after
// each change (Badros, Borning and Stuckey, "The Cassowary linear arithmetic
// constraint solving algorithm", 2001).
//
// A solver is owned by one thread for one computation; variables may be
// created on any thread and their identities never repeat in the process.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vmr/base/error.hpp"

namespace vmr::typeset::cassowary {

class Variable {
 public:
  Variable();  // a fresh identity
  std::uint64_t id() const { return id_; }
  friend auto operator<=>(const Variable&, const Variable&) = default;

 private:
  std::uint64_t id_;
};

struct Term {
  Variable variable;
  double coefficient = 1.0;
};

// Terms in the order given; a variable may appear in several terms.
struct Expression {
  std::vector<Term> terms;
  double constant = 0.0;
};

enum class Relation : std::uint8_t { Le, Eq, Ge };  // the expression compared with zero

namespace strength {
inline constexpr double kWeak = 1.0;
inline constexpr double kMedium = 1000.0;
inline constexpr double kStrong = 1000000.0;
// The sum of the others, each scaled by a thousand: no mix of weaker
// constraints outweighs it.
inline constexpr double kRequired = 1001001000.0;
}  // namespace strength

// `expression relation 0` at a strength; identity is the object, so adding
// one constraint twice is refused while an equal copy is a new constraint.
class Constraint {
 public:
  Constraint(Expression expression, Relation relation, double strength);
  const Expression& expression() const { return data_->expression; }
  Relation relation() const { return data_->relation; }
  double strength() const { return data_->strength; }
  const void* identity() const { return data_.get(); }

 private:
  struct Data {
    Expression expression;
    Relation relation;
    double strength;
  };
  std::shared_ptr<const Data> data_;
};

enum class SolverErrorKind : std::uint8_t {
  DuplicateConstraint,
  UnsatisfiableConstraint,
  UnknownConstraint,
  Internal
};

std::string_view error_text(SolverErrorKind kind);

using SolverError = Error<SolverErrorKind>;

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(Solver&&) noexcept;
  Solver& operator=(Solver&&) noexcept;

  // A refused constraint leaves the solver as it was.
  Result<void, SolverErrorKind> add_constraint(const Constraint& constraint);
  Result<void, SolverErrorKind> remove_constraint(const Constraint& constraint);
  bool has_constraint(const Constraint& constraint) const;

  // The variable's value in the current solution; 0 for one never seen.
  double value(const Variable& variable) const;

 private:
  struct Tableau;
  std::unique_ptr<Tableau> tableau_;
};

}  // namespace vmr::typeset::cassowary
