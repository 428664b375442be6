/*
 * Exercises the constraint solver through its public calls: adding and removing constraints,
 * asking whether one is held, and reading variable values. The two table-driven tests describe
 * constraints as rows of numbers, turn them into expressions over three fresh variables and
 * compare the solved values with expected ones; the later tests build their constraints by hand
 * because they depend on which constraint object is passed. Values are read straight after each
 * change, with no separate solve step in between.
 */
#include "vmr/typeset/solver/constraint_solver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace vmr::typeset::cassowary {
namespace {

// Small systems over up to three variables x, y, z, written as rows of
// coefficients: c0·x + c1·y + c2·z + constant (relation) 0, at a strength.
struct Row {
  // The constant sits on the left-hand side, so its sign is flipped: x >= 5 is written {1, 0, 0},
  // -5, Ge, meaning x - 5 >= 0.
  std::array<double, 3> coefficients;
  double constant;
  Relation relation;
  double strength = strength::kRequired;
};

struct System {
  const char* name;
  std::vector<Row> rows;
  // Values in the order x, y, z. A variable that appears in no row is expected to be 0, which is
  // what the solver reports for one it has never met.
  std::array<double, 3> expected;
};

// Zero coefficients add no term, so an unused variable never reaches the solver. A row of three
// zeros becomes a bare constant, which the conflict table uses for its impossible -1 = 0.
Expression expression(const std::array<Variable, 3>& v, const Row& row) {
  Expression e;
  for (std::size_t i = 0; i < 3; ++i) {
    if (row.coefficients[i] != 0) e.terms.push_back({v[i], row.coefficients[i]});
  }
  e.constant = row.constant;
  return e;
}

// Required rows must hold exactly, while weaker ones give way by strength. In the last system the
// medium wish y = 80 is served first: x + y <= 60 with x >= 0 stops it at y = 60, which leaves x =
// 0 however much the weak wish wants 80.
TEST(ConstraintSolver, SolvesSmallSystems) {
  using enum Relation;
  const double weak = strength::kWeak;
  const double medium = strength::kMedium;
  const double strong = strength::kStrong;
  const System systems[] = {
      {"x = 10", {{{1, 0, 0}, -10, Eq}}, {10, 0, 0}},
      {"x + y = 10, x - y = 4", {{{1, 1, 0}, -10, Eq}, {{1, -1, 0}, -4, Eq}}, {7, 3, 0}},
      {"x >= 5, weak x = 0", {{{1, 0, 0}, -5, Ge}, {{1, 0, 0}, 0, Eq, weak}}, {5, 0, 0}},
      {"x <= 5, weak x = 9", {{{1, 0, 0}, -5, Le}, {{1, 0, 0}, -9, Eq, weak}}, {5, 0, 0}},
      {"strong beats weak", {{{1, 0, 0}, -1, Eq, weak}, {{1, 0, 0}, -2, Eq, strong}}, {2, 0, 0}},
      {"medium beats weak twice",
       {{{1, 0, 0}, -1, Eq, weak}, {{1, 0, 0}, -1, Eq, weak}, {{1, 0, 0}, -3, Eq, medium}},
       {3, 0, 0}},
      {"a variable repeated in one expression", {{{2, 0, 0}, -8, Eq}}, {4, 0, 0}},
      {"a box between walls: left = 10, right = 110, width = right - left",
       {{{1, 0, 0}, -10, Eq}, {{0, 1, 0}, -110, Eq}, {{-1, 1, -1}, 0, Eq}},
       {10, 110, 100}},
      {"the midpoint: 2z = x + y, x = 0, y = 50",
       {{{1, 0, 0}, 0, Eq}, {{0, 1, 0}, -50, Eq}, {{1, 1, -2}, 0, Eq}},
       {0, 50, 25}},
      {"inequalities bound a weak wish",
       {{{1, 0, 0}, 0, Ge},
        {{1, 0, 0}, -100, Le},
        {{0, 1, 0}, 0, Ge},
        {{1, 1, 0}, -60, Le},
        {{1, 0, 0}, -80, Eq, weak},
        {{0, 1, 0}, -80, Eq, medium}},
       {0, 60, 0}},
  };
  for (const System& system : systems) {
    // A new solver and new variables for each system, so nothing carries over from the row sets
    // before it.
    Solver solver;
    const std::array<Variable, 3> v{};
    for (const Row& row : system.rows) {
      ASSERT_TRUE(solver.add_constraint(Constraint(expression(v, row), row.relation, row.strength)))
          << system.name;
    }
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(solver.value(v[i]), system.expected[i], 1e-9) << system.name;
  }
}

TEST(ConstraintSolver, ConflictingRequiredConstraintIsRefusedAndLeavesTheSolution) {
  struct Conflict {
    const char* name;
    std::vector<Row> accepted;
    Row refused;
    std::array<double, 3> expected;
  };
  using enum Relation;
  // Each refused row contradicts the accepted ones taken together, not always a single one: x + y
  // = 10 with x = 3 fixes y at 7, so y >= 8 cannot hold.
  const Conflict conflicts[] = {
      {"x = 1 then x = 2", {{{1, 0, 0}, -1, Eq}}, {{1, 0, 0}, -2, Eq}, {1, 0, 0}},
      {"x >= 10 then x <= 5", {{{1, 0, 0}, -10, Ge}}, {{1, 0, 0}, -5, Le}, {10, 0, 0}},
      {"x + y = 10, x = 3 then y >= 8",
       {{{1, 1, 0}, -10, Eq}, {{1, 0, 0}, -3, Eq}},
       {{0, 1, 0}, -8, Ge},
       {3, 7, 0}},
      {"a constant that cannot be zero", {}, {{0, 0, 0}, -1, Eq}, {0, 0, 0}},
  };
  for (const Conflict& c : conflicts) {
    Solver solver;
    const std::array<Variable, 3> v{};
    for (const Row& row : c.accepted)
      ASSERT_TRUE(
          solver.add_constraint(Constraint(expression(v, row), row.relation, row.strength)));
    // Kept in a named object because the solver tells constraints apart by identity;
    // has_constraint below must ask about the very one that was refused.
    const Constraint refused(expression(v, c.refused), c.refused.relation, c.refused.strength);
    const auto added = solver.add_constraint(refused);
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error().kind, SolverErrorKind::UnsatisfiableConstraint) << c.name;
    EXPECT_EQ(added.error().display(), "Unsatisfiable required constraint");
    EXPECT_FALSE(solver.has_constraint(refused));
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(solver.value(v[i]), c.expected[i], 1e-9) << c.name;
    // The refused constraint left nothing behind: a compatible one still fits.
    ASSERT_TRUE(
        solver.add_constraint(Constraint(Expression{{{v[2], 1.0}}, -42}, Eq, strength::kRequired)));
    // No row in the table uses z, so z = 42 agrees with every accepted set.
    EXPECT_NEAR(solver.value(v[2]), 42, 1e-9) << c.name;
  }
}

// Identity decides, not content: the same object is refused the second time, while a separately
// built x = 5 is accepted as redundant and leaves x at 5.
TEST(ConstraintSolver, SameConstraintTwiceIsADuplicateAnEqualCopyIsNot) {
  Solver solver;
  const Variable x;
  const Constraint c(Expression{{{x, 1.0}}, -5}, Relation::Eq, strength::kRequired);
  ASSERT_TRUE(solver.add_constraint(c));
  const auto again = solver.add_constraint(c);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, SolverErrorKind::DuplicateConstraint);
  EXPECT_TRUE(solver.add_constraint(
      Constraint(Expression{{{x, 1.0}}, -5}, Relation::Eq, strength::kRequired)));
  EXPECT_DOUBLE_EQ(solver.value(x), 5);
}

TEST(ConstraintSolver, RemovingAConstraintReleasesItsHold) {
  Solver solver;
  const Variable x, y;
  const Constraint wish_x(Expression{{{x, 1.0}}, -30}, Relation::Eq, strength::kWeak);
  const Constraint pin_x(Expression{{{x, 1.0}}, -10}, Relation::Eq, strength::kStrong);
  const Constraint sum(Expression{{{x, 1.0}, {y, 1.0}}, -100}, Relation::Eq, strength::kRequired);
  const Constraint cap_y(Expression{{{y, 1.0}}, -95}, Relation::Le, strength::kRequired);
  // Goes through pointers so that the named objects themselves are added; the removals below pass
  // the same ones.
  for (const Constraint* c : {&wish_x, &pin_x, &sum, &cap_y})
    ASSERT_TRUE(solver.add_constraint(*c));
  // The strong pin beats the weak wish, so x = 10, and the required sum gives y = 100 - 10 = 90,
  // under the cap of 95.
  EXPECT_NEAR(solver.value(x), 10, 1e-9);
  EXPECT_NEAR(solver.value(y), 90, 1e-9);

  ASSERT_TRUE(solver.remove_constraint(pin_x));
  // With the pin gone the weak wish takes over: x = 30 and y = 100 - 30 = 70.
  EXPECT_NEAR(solver.value(x), 30, 1e-9);
  EXPECT_NEAR(solver.value(y), 70, 1e-9);

  ASSERT_TRUE(solver.remove_constraint(cap_y));
  ASSERT_TRUE(solver.remove_constraint(sum));
  // Only the wish on x is left. Nothing constrains y at this point, so its value is not checked.
  EXPECT_NEAR(solver.value(x), 30, 1e-9);
  // Re-adding the conflict that the removed cap had prevented now succeeds.
  ASSERT_TRUE(solver.add_constraint(
      Constraint(Expression{{{y, 1.0}}, -200}, Relation::Eq, strength::kRequired)));
  EXPECT_NEAR(solver.value(y), 200, 1e-9);

  // The pin was already taken out above, so a second removal must report an error rather than pass
  // silently.
  const auto unknown = solver.remove_constraint(pin_x);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, SolverErrorKind::UnknownConstraint);
}

TEST(ConstraintSolver, UnseenVariableReadsZero) {
  Solver solver;
  const Variable seen, unseen;
  ASSERT_TRUE(solver.add_constraint(
      Constraint(Expression{{{seen, 1.0}}, -3}, Relation::Eq, strength::kRequired)));
  EXPECT_EQ(solver.value(unseen), 0.0);
}

TEST(ConstraintSolver, VariablesMadeOnManyThreadsAreDistinct) {
  std::vector<std::vector<Variable>> made(4);
  std::vector<std::thread> threads;
  for (auto& list : made) {
    // Each thread appends only to its own list, and the outer vector has its full size before the
    // first thread starts, so the captured references stay valid and the lists need no lock.
    threads.emplace_back([&list] {
      for (int i = 0; i < 1000; ++i) list.emplace_back();
    });
  }
  for (auto& t : threads) t.join();
  std::vector<std::uint64_t> ids;
  for (const auto& list : made) {
    for (const Variable& v : list) ids.push_back(v.id());
  }
  // Sorting brings equal ids side by side, so one adjacent pair among the 4000 would reveal a
  // repeat.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

}  // namespace
}  // namespace vmr::typeset::cassowary
