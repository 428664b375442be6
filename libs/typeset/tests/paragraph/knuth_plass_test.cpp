#include "vmr/typeset/paragraph/knuth_plass.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vmr::typeset {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

KnuthPlassItem box(float w) {
  return Box{"x", {}, w};
}
KnuthPlassItem glue(float w, float stretch, float shrink) {
  return Glue{w, stretch, shrink};
}
KnuthPlassItem penalty(float w, float value, bool flagged = false) {
  return Penalty{w, value, flagged};
}
KnuthPlassItem forced() {
  return Penalty{0, -10000, false};
}

// n boxes of width 10 separated by glue.
std::vector<KnuthPlassItem> words(int n, float glue_width, float stretch, float shrink) {
  std::vector<KnuthPlassItem> items;
  for (int i = 0; i < n; ++i) {
    if (i > 0) items.push_back(glue(glue_width, stretch, shrink));
    items.push_back(box(10));
  }
  return items;
}

std::vector<std::uint64_t> ends(const std::vector<LineBreak>& lines) {
  std::vector<std::uint64_t> out;
  for (const auto& l : lines) out.push_back(l.end);
  return out;
}

TEST(KnuthPlass, InvalidInputGivesNoLines) {
  const auto good = words(3, 5, 2, 1);
  struct Case {
    const char* name;
    std::vector<KnuthPlassItem> items;
    LineShape shape;
    float tolerance;
  };
  LineShape zero_width = uniform_line_shape(0);
  LineShape nan_width = uniform_line_shape(kNaN);
  LineShape no_widths = uniform_line_shape(100);
  no_widths.widths.clear();
  LineShape second_negative = uniform_line_shape(100);
  second_negative.widths.push_back(-1);
  const Case cases[] = {
      {"empty items", {}, uniform_line_shape(100), 2},
      {"no widths", good, no_widths, 2},
      {"zero width", good, zero_width, 2},
      {"NaN width", good, nan_width, 2},
      {"a later negative width", good, second_negative, 2},
      {"NaN box", {box(kNaN)}, uniform_line_shape(100), 2},
      {"negative box", {box(-1)}, uniform_line_shape(100), 2},
      {"negative stretch", {box(1), glue(1, -1, 0), box(1)}, uniform_line_shape(100), 2},
      {"infinite shrink", {box(1), glue(1, 0, kInf), box(1)}, uniform_line_shape(100), 2},
      {"infinite penalty value", {box(1), penalty(0, kInf)}, uniform_line_shape(100), 2},
      {"negative penalty width", {box(1), penalty(-1, 0)}, uniform_line_shape(100), 2},
      {"negative tolerance", good, uniform_line_shape(100), -0.5f},
      {"NaN tolerance", good, uniform_line_shape(100), kNaN},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(knuth_plass_break(c.items, c.shape, c.tolerance).empty()) << c.name;

  // Zero widths, negative zero and a zero tolerance are accepted.
  EXPECT_EQ(
      knuth_plass_break(std::vector{box(-0.0f), glue(0, 0, 0), box(0)}, uniform_line_shape(100), 0)
          .size(),
      1u);
}

TEST(KnuthPlass, FinalCandidateAndLastLineEnd) {
  // Ending in a forced penalty: no extra candidate, the penalty ends the line.
  auto with_forced = words(2, 5, 2, 1);
  with_forced.push_back(forced());
  auto lines = knuth_plass_break(with_forced, uniform_line_shape(100), 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].start, 0u);
  EXPECT_EQ(lines[0].end, 4u);

  // Ending in a box: the end of the paragraph is the last candidate.
  lines = knuth_plass_break(words(2, 5, 2, 1), uniform_line_shape(100), 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].end, 3u);
}

TEST(KnuthPlass, OneLineParagraphIsNotStretchedAndPaysNoLastLineTerms) {
  LineShape shape = uniform_line_shape(100);
  shape.min_words = 5;
  shape.balance_slack = true;
  shape.min_width_pt = 90;
  const auto result = knuth_plass_break_with_demerits(words(2, 5, 2, 1), shape, 2);
  ASSERT_EQ(result.lines.size(), 1u);
  EXPECT_EQ(result.lines[0].adjustment_ratio, 0.0f);
  EXPECT_FLOAT_EQ(result.lines[0].natural_width, 25.0f);
  EXPECT_FLOAT_EQ(result.lines[0].line_width, 100.0f);
  ASSERT_EQ(result.demerits.size(), 1u);
  EXPECT_DOUBLE_EQ(result.demerits[0], 1.0);  // badness (0 + 1)^2 only
}

TEST(KnuthPlass, EqualTotalsKeepTheEarlierBreak) {
  // Width 30: "A B" stretches to r = 1, "A B C" shrinks to r = -1; both cost
  // (100 + 1)^2 and the last line 1, so the first-created node must win.
  const auto result = knuth_plass_break_with_demerits(words(4, 5, 5, 5), uniform_line_shape(30), 2);
  ASSERT_EQ(result.lines.size(), 2u);
  EXPECT_EQ(result.lines[0].end, 3u);
  EXPECT_EQ(result.lines[1].start, 4u);
  EXPECT_FLOAT_EQ(result.lines[0].adjustment_ratio, 1.0f);
  EXPECT_DOUBLE_EQ(result.demerits[0], 101.0 * 101.0);
  EXPECT_DOUBLE_EQ(result.demerits[1], 1.0);
}

TEST(KnuthPlass, AdjustmentRatios) {
  struct Case {
    float width;
    float ratio;  // of the first line
  };
  // Two lines: "A B C" (natural 40, stretch 20, shrink 4) then "D".
  const Case cases[] = {{50, 0.5f}, {40, 0.0f}, {38, -0.5f}, {80, 2.0f}};
  for (const auto& c : cases) {
    auto items = words(3, 5, 10, 2);
    items.push_back(forced());
    items.push_back(box(10));
    const auto lines = knuth_plass_break(items, uniform_line_shape(c.width), 2);
    ASSERT_EQ(lines.size(), 2u) << c.width;
    EXPECT_FLOAT_EQ(lines[0].adjustment_ratio, c.ratio) << c.width;
    EXPECT_EQ(lines[0].end, 6u) << "the forced penalty belongs to the line";
    EXPECT_EQ(lines[1].start, 6u);
    EXPECT_EQ(lines[1].adjustment_ratio, 0.0f) << "the last line keeps its natural width";
  }
}

TEST(KnuthPlass, MinWordsCarriesAWordDown) {
  // "A B C" fits exactly; "A B" stretches to r = 1.5.
  const auto items = words(4, 5, 10, 2);
  EXPECT_EQ(ends(knuth_plass_break(items, uniform_line_shape(40), 2)),
            (std::vector<std::uint64_t>{5, 7}));
  LineShape shape = uniform_line_shape(40);
  shape.min_words = 2;
  const auto result = knuth_plass_break_with_demerits(items, shape, 2);
  EXPECT_EQ(ends(result.lines), (std::vector<std::uint64_t>{3, 7}));
}

TEST(KnuthPlass, MinWordsViolationRetriesAtAWiderTolerance) {
  // "A B" needs r = 3, beyond tolerance 2: pass 1 leaves one word on the last
  // line (5 000 000 x 2^2), pass 2 at tolerance 5 finds "A B | C D" cheaper.
  const auto items = words(4, 5, 5, 1);
  EXPECT_EQ(ends(knuth_plass_break(items, uniform_line_shape(40), 2)),
            (std::vector<std::uint64_t>{5, 7}));
  LineShape shape = uniform_line_shape(40);
  shape.min_words = 3;
  const auto result = knuth_plass_break_with_demerits(items, shape, 2);
  EXPECT_EQ(ends(result.lines), (std::vector<std::uint64_t>{3, 7}));
  EXPECT_FLOAT_EQ(result.lines[0].adjustment_ratio, 3.0f);
  EXPECT_DOUBLE_EQ(result.demerits[0], 2701.0 * 2701.0);
  EXPECT_DOUBLE_EQ(result.demerits[1], 1.0 + 5'000'000.0);
}

TEST(KnuthPlass, FlaggedBreakDemerits) {
  // Boxes joined by flagged zero penalties, one box a line.
  std::vector<KnuthPlassItem> items{box(10), penalty(0, 0, true), box(10), penalty(0, 0, true),
                                    box(10)};
  const auto result = knuth_plass_break_with_demerits(items, uniform_line_shape(10), 2);
  ASSERT_EQ(result.lines.size(), 3u);
  EXPECT_EQ(ends(result.lines), (std::vector<std::uint64_t>{2, 4, 5}))
      << "a penalty belongs to its line";
  EXPECT_DOUBLE_EQ(result.demerits[0], 1.0);
  EXPECT_DOUBLE_EQ(result.demerits[1], 1.0 + 3000.0) << "two flagged breaks in a row";
  EXPECT_DOUBLE_EQ(result.demerits[2], 1.0 + 5000.0) << "flagged break before the last line";
}

TEST(KnuthPlass, PenaltyValuesAndFitness) {
  // A negative penalty is a bonus unless forced; a positive one a cost.
  std::vector<KnuthPlassItem> items{box(10), penalty(0, -50), box(10), penalty(0, 30), box(10)};
  const auto result = knuth_plass_break_with_demerits(items, uniform_line_shape(10), 2);
  ASSERT_EQ(result.lines.size(), 3u);
  EXPECT_DOUBLE_EQ(result.demerits[0], 1.0 - 2500.0);
  EXPECT_DOUBLE_EQ(result.demerits[1], 1.0 + 900.0);
}

TEST(KnuthPlass, OverlongWordGoesOnAnOverfullLine) {
  std::vector<KnuthPlassItem> items{box(50), glue(5, 2, 1), box(10)};
  const auto result = knuth_plass_break_with_demerits(items, uniform_line_shape(30), 2);
  ASSERT_EQ(result.lines.size(), 2u);
  EXPECT_EQ(result.lines[0].end, 1u);
  EXPECT_EQ(result.lines[1].start, 2u);
  EXPECT_FLOAT_EQ(result.lines[0].natural_width, 50.0f);
  EXPECT_EQ(result.lines[0].adjustment_ratio, 0.0f) << "an infinite ratio is reported as 0";
  EXPECT_DOUBLE_EQ(result.demerits[0], 100020001.0 + 21.0 * 100'000'000.0);

  // With last-line constraints and a shape whose first line differs, every
  // pass but the non-strict one fails too; a one-word last line (5 000 000)
  // is still cheaper than a line of one word under it (about 100 000 000).
  LineShape shape;
  shape.widths = {25, 30};
  shape.indents = {4, 0};
  shape.min_words = 2;
  std::vector<KnuthPlassItem> longer{box(50), glue(5, 2, 1), box(10), glue(5, 2, 1),
                                     box(10), glue(5, 2, 1), box(10)};
  const auto constrained = knuth_plass_break_with_demerits(longer, shape, 2);
  ASSERT_EQ(constrained.lines.size(), 3u);
  EXPECT_EQ(ends(constrained.lines), (std::vector<std::uint64_t>{1, 5, 7}));
  // ... plus 20 q^3 for the empty part q = 2/3 of a last line in a shape that is not uniform.
  EXPECT_NEAR(constrained.demerits[2], 1.0 + 5'000'000.0 + 20.0 * 8.0 / 27.0, 1e-6);
  EXPECT_FLOAT_EQ(constrained.lines[0].indent, 4);
  EXPECT_FLOAT_EQ(constrained.lines[2].indent, 0);
}

TEST(KnuthPlass, LastPassRanksLinesBeyondTheBadnessCap) {
  // Nothing fits within tolerance at width 100, and every line beyond the
  // badness cap costs the same there; left at that, the earliest (emptiest)
  // line wins the tie. The last pass ranks such lines by how loose they are.
  struct Case {
    const char* name;
    std::vector<KnuthPlassItem> items;
    std::vector<std::uint64_t> ends;
    float first_ratio;
  };
  const Case cases[] = {
      // "A1 A2" at r = 40 against "A1 A2 B" at r = 5.
      {"looser line loses",
       {box(40), glue(5, 0.5f, 0), box(35), glue(5, 0.5f, 0), box(10), glue(5, 0.5f, 0), box(80)},
       {5, 7},
       5},
      // "A" alone cannot stretch at all: it loses against "A B" at r = 5.
      {"line without stretch loses",
       {box(80), glue(5, 1, 0), box(10), glue(5, 1, 0), box(80)},
       {3, 5},
       5},
  };
  for (const auto& c : cases) {
    const auto lines = knuth_plass_break(c.items, uniform_line_shape(100), 2);
    EXPECT_EQ(ends(lines), c.ends) << c.name;
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_FLOAT_EQ(lines[0].adjustment_ratio, c.first_ratio) << c.name;
  }
}

TEST(KnuthPlass, LineShapeWidthsAndIndents) {
  LineShape shape;
  shape.widths = {10, 30};
  shape.indents = {7, 0};
  shape.repeat_last = true;
  // Nine boxes of 10 with rigid glue of 10: 1 box on line 0, 2 on each later line.
  auto items = words(9, 10, 0, 0);
  const auto lines = knuth_plass_break(items, shape, 2);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_FLOAT_EQ(lines[0].line_width, 10);
  EXPECT_FLOAT_EQ(lines[0].indent, 7);
  EXPECT_FLOAT_EQ(lines[1].line_width, 30);
  EXPECT_FLOAT_EQ(lines[1].indent, 0);
  EXPECT_FLOAT_EQ(lines[4].line_width, 30);
  EXPECT_FLOAT_EQ(lines[4].indent, 0);
}

TEST(KnuthPlass, GlueAndPenaltiesAfterABreakAreDropped) {
  std::vector<KnuthPlassItem> items{box(10), glue(5, 0, 0), penalty(0, 50), glue(5, 0, 0), box(10)};
  const auto lines = knuth_plass_break(items, uniform_line_shape(10), 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, 1u);
  EXPECT_EQ(lines[1].start, 4u);
}

}  // namespace
}  // namespace vmr::typeset
