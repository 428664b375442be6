/*
 * Solves linear equalities and inequalities of differing strength with an incremental simplex
 * tableau (the Cassowary method). Adding a constraint turns it into a row, finds a symbol to solve
 * that row for, substitutes it throughout, and then re-optimises an objective that sums the
 * weighted errors of non-required constraints. Removing one takes its errors out of the objective,
 * eliminates its marker and re-optimises. Both work on a copy of the tableau that replaces the
 * solver's own on success, and value() reads a variable from the constant of its row.
 */
#include "vmr/typeset/solver/constraint_solver.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace vmr::typeset::cassowary {
namespace {

// Shared by the whole process, so ids do not repeat between solvers; each tableau maps an id to a
// symbol of its own.
std::atomic<std::uint64_t> next_variable_id{1};

// Sums smaller than this count as zero: 0.1 + 0.2 - 0.3 leaves about 5.6e-17 in doubles, which
// would otherwise stay as a false coefficient.
constexpr double kEpsilon = 1.0e-8;

bool near_zero(double value) {
  return std::fabs(value) < kEpsilon;
}

// A column of the tableau: a user variable (external), the slack of an
// inequality, an error of a non-required constraint, or the dummy marker of a
// required equality (which may never enter the basis).
struct Symbol {
  enum class Type : std::uint8_t { Invalid, External, Slack, Error, Dummy };
  std::uint64_t id = 0;
  Type type = Type::Invalid;

  bool valid() const { return type != Type::Invalid; }
  bool pivotable() const { return type == Type::Slack || type == Type::Error; }
  // Ids grow in order of creation, so the maps iterate oldest first, which makes the choices in
  // optimize() repeatable.
  friend bool operator<(const Symbol& a, const Symbol& b) { return a.id < b.id; }
};

// basic = constant + sum of coefficient x symbol
class Row {
 public:
  explicit Row(double constant = 0.0) : constant_(constant) {}

  double constant() const { return constant_; }
  const std::map<Symbol, double>& cells() const { return cells_; }

  void add(double value) { constant_ += value; }

  void insert(const Symbol& symbol, double coefficient) {
    // A sum that cancels loses its cell, so that an absent cell means zero; all_dummies() and the
    // empty test in add_with_artificial_variable() count on this.
    const double sum = (cells_[symbol] += coefficient);
    if (near_zero(sum)) cells_.erase(symbol);
  }

  void insert(const Row& row, double coefficient) {
    constant_ += row.constant_ * coefficient;
    for (const auto& [symbol, c] : row.cells_) insert(symbol, c * coefficient);
  }

  void remove(const Symbol& symbol) { cells_.erase(symbol); }

  void reverse_sign() {
    constant_ = -constant_;
    for (auto& cell : cells_) cell.second = -cell.second;
  }

  // Turns `0 = constant + ... + c x symbol + ...` into the row of `symbol`.
  void solve_for(const Symbol& symbol) {
    // The symbol must have a cell, or at() throws. Solving 0 = 100 - x + s for x gives the factor
    // 1 and so x = 100 + s.
    const double coefficient = -1.0 / cells_.at(symbol);
    cells_.erase(symbol);
    constant_ *= coefficient;
    for (auto& cell : cells_) cell.second *= coefficient;
  }

  // Turns the row of `basic` into the row of `entering`.
  void solve_for(const Symbol& basic, const Symbol& entering) {
    // b = 6 - 2e is first written as 0 = 6 - 2e - b; solving for e then multiplies by 0.5 and
    // gives e = 3 - 0.5b.
    insert(basic, -1.0);
    solve_for(entering);
  }

  double coefficient_for(const Symbol& symbol) const {
    const auto it = cells_.find(symbol);
    return it == cells_.end() ? 0.0 : it->second;
  }

  void substitute(const Symbol& symbol, const Row& row) {
    const auto it = cells_.find(symbol);
    if (it == cells_.end()) return;
    const double coefficient = it->second;
    cells_.erase(it);
    insert(row, coefficient);
  }

 private:
  double constant_;
  std::map<Symbol, double> cells_;
};

// The columns a constraint owns: its marker (slack, dummy or first error)
// and, for non-required constraints, the other error.
struct Tag {
  Symbol marker;
  Symbol other;
};

}  // namespace

// Symbols with a row are basic; the others are parametric and stand at 0, so a basic symbol's
// value is its row's constant. The pivots in optimize() rely on two rules: a basic symbol appears
// in no cell, and the constants of non-external rows are not negative.
struct Solver::Tableau {
  std::map<const void*, std::pair<Constraint, Tag>> constraints;
  std::map<Symbol, Row> rows;
  std::map<std::uint64_t, Symbol> variables;  // by Variable id
  Row objective;
  // Set only during phase one, when substitute() has to keep it in step with the rows.
  std::optional<Row> artificial;
  std::uint64_t next_symbol = 1;

  Symbol make_symbol(Symbol::Type type) { return Symbol{next_symbol++, type}; }

  Symbol variable_symbol(const Variable& variable) {
    const auto it = variables.find(variable.id());
    if (it != variables.end()) return it->second;
    const Symbol symbol = make_symbol(Symbol::Type::External);
    variables.emplace(variable.id(), symbol);
    return symbol;
  }

  // The constraint as a row over the current parametric symbols, its
  // constant made non-negative.
  Row create_row(const Constraint& constraint, Tag& tag) {
    const Expression& expression = constraint.expression();
    Row row(expression.constant);
    for (const Term& term : expression.terms) {
      if (near_zero(term.coefficient)) continue;
      const Symbol symbol = variable_symbol(term.variable);
      // A basic variable is replaced by its row, or the new row would mention a symbol that
      // already has one.
      const auto basic = rows.find(symbol);
      if (basic != rows.end()) {
        row.insert(basic->second, term.coefficient);
      } else {
        row.insert(symbol, term.coefficient);
      }
    }
    const bool required = constraint.strength() >= strength::kRequired;
    switch (constraint.relation()) {
      case Relation::Le:
      case Relation::Ge: {
        // x - 100 <= 0 becomes x - 100 + s = 0, and x - 100 >= 0 becomes x - 100 - s = 0, with s
        // at least 0 in both.
        const double sign = constraint.relation() == Relation::Le ? 1.0 : -1.0;
        const Symbol slack = make_symbol(Symbol::Type::Slack);
        tag.marker = slack;
        row.insert(slack, sign);
        if (!required) {
          // The error lets the constraint be missed at a price: with x held at 130, x <= 100 gives
          // a slack of 0 and an error of 30, which costs 30 times the strength.
          const Symbol error = make_symbol(Symbol::Type::Error);
          tag.other = error;
          row.insert(error, -sign);
          objective.insert(error, constraint.strength());
        }
        break;
      }
      case Relation::Eq:
        if (!required) {
          // x = 100 becomes x - 100 - plus + minus = 0: x at 130 needs plus = 30, x at 80 needs
          // minus = 20, and either costs its size times the strength.
          const Symbol plus = make_symbol(Symbol::Type::Error);
          const Symbol minus = make_symbol(Symbol::Type::Error);
          tag.marker = plus;
          tag.other = minus;
          row.insert(plus, -1.0);
          row.insert(minus, 1.0);
          objective.insert(plus, constraint.strength());
          objective.insert(minus, constraint.strength());
        } else {
          // The dummy gives the equality no freedom, as it stays at 0; it is there so that removal
          // can find the constraint's part in the tableau.
          const Symbol dummy = make_symbol(Symbol::Type::Dummy);
          tag.marker = dummy;
          row.insert(dummy, 1.0);
        }
        break;
    }
    // The row reads 0 = ..., so its sign is free. choose_subject() and phase one both start from a
    // non-negative constant.
    if (row.constant() < 0.0) row.reverse_sign();
    return row;
  }

  // An external symbol if there is one; else a marker or error that can
  // enter with a negative coefficient.
  static Symbol choose_subject(const Row& row, const Tag& tag) {
    // An external symbol may take any value, so solving for it cannot put it out of range.
    for (const auto& cell : row.cells()) {
      if (cell.first.type == Symbol::Type::External) return cell.first;
    }
    // With constant 5 and coefficient -2 the marker becomes 2.5; with coefficient 2 it would
    // become -2.5, below its limit of 0.
    if (tag.marker.pivotable() && row.coefficient_for(tag.marker) < 0.0) return tag.marker;
    if (tag.other.pivotable() && row.coefficient_for(tag.other) < 0.0) return tag.other;
    return Symbol{};
  }

  static bool all_dummies(const Row& row) {
    for (const auto& cell : row.cells()) {
      if (cell.first.type != Symbol::Type::Dummy) return false;
    }
    return true;
  }

  void substitute(const Symbol& symbol, const Row& row) {
    // Afterwards no cell mentions the symbol, which leaves it free to become the key of this row.
    for (auto& entry : rows) entry.second.substitute(symbol, row);
    objective.substitute(symbol, row);
    if (artificial) artificial->substitute(symbol, row);
  }

  // The primal simplex on an objective row, starting from a feasible basis.
  Result<void, SolverErrorKind> optimize(Row& target) {
    // The target has to be the tableau's own objective or artificial row: substitute() updates
    // those two, and the loop ends once that leaves no negative cell to enter by.
    for (;;) {
      Symbol entering;
      for (const auto& cell : target.cells()) {
        // Raising a symbol with a negative coefficient lowers the target; the oldest one is taken.
        if (cell.first.type != Symbol::Type::Dummy && cell.second < 0.0) {
          entering = cell.first;
          break;
        }
      }
      if (!entering.valid()) return {};
      auto leaving = rows.end();
      double ratio = std::numeric_limits<double>::max();
      for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->first.type == Symbol::Type::External) continue;
        const double coefficient = it->second.coefficient_for(entering);
        // Only rows that shrink as the entering symbol grows limit it: b = 6 - 2e allows e up to 3
        // and c = 4 - e up to 4, so b leaves. On a tie the older row is kept.
        if (coefficient < 0.0) {
          const double r = -it->second.constant() / coefficient;
          if (r < ratio) {
            ratio = r;
            leaving = it;
          }
        }
      }
      if (leaving == rows.end())
        return fail(SolverErrorKind::Internal, "the objective is unbounded");
      const Symbol basic = leaving->first;
      Row row = std::move(leaving->second);
      rows.erase(leaving);
      row.solve_for(basic, entering);
      substitute(entering, row);
      rows.emplace(entering, std::move(row));
    }
  }

  // Phase one for a row with no usable subject: minimise an artificial
  // variable standing for the row; the constraint holds when it reaches 0.
  Result<bool, SolverErrorKind> add_with_artificial_variable(const Row& row) {
    // Typed as a slack so that the ratio test can drive it out of the basis; external rows are
    // skipped there.
    const Symbol art = make_symbol(Symbol::Type::Slack);
    rows.emplace(art, row);
    artificial = row;
    if (auto done = optimize(*artificial); !done) return std::unexpected(done.error());
    const bool success = near_zero(artificial->constant());
    artificial.reset();

    // The artificial symbol can still be basic, at about 0 on success; it is then pivoted out so
    // that its column can be dropped.
    const auto it = rows.find(art);
    if (it != rows.end()) {
      Row basic = std::move(it->second);
      rows.erase(it);
      if (basic.cells().empty()) return success;
      Symbol entering;
      for (const auto& cell : basic.cells()) {
        if (cell.first.pivotable()) {
          entering = cell.first;
          break;
        }
      }
      if (!entering.valid()) return false;
      basic.solve_for(art, entering);
      substitute(entering, basic);
      rows.emplace(entering, std::move(basic));
    }
    // Dropping a parametric symbol's column fixes it at 0, which is what makes the new constraint
    // hold.
    for (auto& entry : rows) entry.second.remove(art);
    objective.remove(art);
    return success;
  }

  void remove_marker_effects(const Symbol& marker, double weight) {
    // While the error is basic, its cost is spread over the objective as a multiple of its row, so
    // that multiple is taken off. The row must therefore still be present.
    const auto it = rows.find(marker);
    if (it != rows.end()) {
      objective.insert(it->second, -weight);
    } else {
      objective.insert(marker, -weight);
    }
  }

  // The row to pivot a marker into the basis by: the most restrictive
  // non-external row where the marker's coefficient is negative, else where
  // it is positive, else an external row.
  std::map<Symbol, Row>::iterator marker_leaving_row(const Symbol& marker) {
    double r1 = std::numeric_limits<double>::max();
    double r2 = r1;
    auto first = rows.end(), second = rows.end(), third = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
      const double c = it->second.coefficient_for(marker);
      if (c == 0.0) continue;
      if (it->first.type == Symbol::Type::External) {
        third = it;
      } else if (c < 0.0) {
        const double r = -it->second.constant() / c;
        if (r < r1) {
          r1 = r;
          first = it;
        }
      } else {
        const double r = it->second.constant() / c;
        if (r < r2) {
          r2 = r;
          second = it;
        }
      }
    }
    // The first choice uses the same ratio test as optimize(), which keeps the other constants
    // non-negative; an external row serves when no other row mentions the marker.
    if (first != rows.end()) return first;
    if (second != rows.end()) return second;
    return third;
  }
};

Variable::Variable() : id_(next_variable_id.fetch_add(1, std::memory_order_relaxed)) {}

Constraint::Constraint(Expression expression, Relation relation, double strength)
    : data_(std::make_shared<const Data>(Data{std::move(expression), relation, strength})) {}

std::string_view error_text(SolverErrorKind kind) {
  switch (kind) {
    case SolverErrorKind::DuplicateConstraint:
      return "Duplicate constraint";
    case SolverErrorKind::UnsatisfiableConstraint:
      return "Unsatisfiable required constraint";
    case SolverErrorKind::UnknownConstraint:
      return "Unknown constraint";
    case SolverErrorKind::Internal:
      return "Internal solver error: ";
  }
  return "";
}

Solver::Solver() : tableau_(std::make_unique<Tableau>()) {}
// Defaulted here, where Tableau is a complete type. A moved-from solver holds no tableau, so it
// may only be destroyed or assigned to.
Solver::~Solver() = default;
Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&&) noexcept = default;

bool Solver::has_constraint(const Constraint& constraint) const {
  return tableau_->constraints.contains(constraint.identity());
}

Result<void, SolverErrorKind> Solver::add_constraint(const Constraint& constraint) {
  if (has_constraint(constraint)) return fail(SolverErrorKind::DuplicateConstraint);
  // Work on a copy so that a refusal leaves the solver untouched.
  auto work = std::make_unique<Tableau>(*tableau_);
  Tableau& t = *work;
  Tag tag;
  Row row = t.create_row(constraint, tag);
  Symbol subject = Tableau::choose_subject(row, tag);
  // A required equality whose variables are all fixed already: with x = 100 required, 2x = 200
  // leaves the constant 0 and is redundant but accepted, while x = 120 leaves 20 and is refused.
  if (!subject.valid() && Tableau::all_dummies(row)) {
    if (!near_zero(row.constant())) return fail(SolverErrorKind::UnsatisfiableConstraint);
    subject = tag.marker;
  }
  if (!subject.valid()) {
    const auto added = t.add_with_artificial_variable(row);
    if (!added) return std::unexpected(added.error());
    if (!*added) return fail(SolverErrorKind::UnsatisfiableConstraint);
  } else {
    // The subject is eliminated from the existing rows before it gets its own, so that it ends up
    // basic and in no cell.
    row.solve_for(subject);
    t.substitute(subject, row);
    t.rows.emplace(subject, std::move(row));
  }
  t.constraints.emplace(constraint.identity(), std::make_pair(constraint, tag));
  // New errors and the substitution can leave negative cells in the objective. A failure here
  // drops the copy, constraint included.
  if (auto done = t.optimize(t.objective); !done) return done;
  tableau_ = std::move(work);
  return {};
}

Result<void, SolverErrorKind> Solver::remove_constraint(const Constraint& constraint) {
  const auto found = tableau_->constraints.find(constraint.identity());
  if (found == tableau_->constraints.end()) return fail(SolverErrorKind::UnknownConstraint);
  auto work = std::make_unique<Tableau>(*tableau_);
  Tableau& t = *work;
  const Tag tag = found->second.second;
  t.constraints.erase(constraint.identity());
  // The costs come off before the marker's row is erased or pivoted, because
  // remove_marker_effects() may need that row.
  if (tag.marker.type == Symbol::Type::Error)
    t.remove_marker_effects(tag.marker, constraint.strength());
  if (tag.other.type == Symbol::Type::Error)
    t.remove_marker_effects(tag.other, constraint.strength());

  if (const auto basic = t.rows.find(tag.marker); basic != t.rows.end()) {
    t.rows.erase(basic);
  } else {
    // The marker is pivoted into the basis, but its row is not stored, so the constraint
    // disappears with it.
    const auto leaving = t.marker_leaving_row(tag.marker);
    if (leaving == t.rows.end())
      return fail(SolverErrorKind::Internal, "no row to remove the constraint by");
    // Copied because erasing the row destroys its key.
    const Symbol leaving_symbol = leaving->first;
    Row row = std::move(leaving->second);
    t.rows.erase(leaving);
    row.solve_for(leaving_symbol, tag.marker);
    t.substitute(tag.marker, row);
  }
  if (auto done = t.optimize(t.objective); !done) return done;
  tableau_ = std::move(work);
  return {};
}

double Solver::value(const Variable& variable) const {
  const auto symbol = tableau_->variables.find(variable.id());
  // A variable no constraint has used reads as 0, and so does a parametric one, which has no row.
  if (symbol == tableau_->variables.end()) return 0.0;
  const auto row = tableau_->rows.find(symbol->second);
  return row == tableau_->rows.end() ? 0.0 : row->second.constant();
}

}  // namespace vmr::typeset::cassowary
