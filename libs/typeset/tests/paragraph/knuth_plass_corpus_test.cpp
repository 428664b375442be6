// The breaker against a literal reference on generated paragraphs, and on
// real pointed words at a measure too narrow for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "paragraph/knuth_plass_reference.hpp"
#include "paragraph_fixture.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

// Word space of an 11 pt paragraph: 0.28 em, stretching 30% and shrinking 20%.
constexpr float kSpace = 0.28f * 11;
const Glue kWordSpace{kSpace, 0.3f * kSpace, 0.2f * kSpace};

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed | 1) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  float between(float low, float high) {
    return low + (high - low) * static_cast<float>(next() % 10000) / 10000;
  }

 private:
  std::uint64_t state_;
};

// Words of 8 to 50 pt, now and then a hyphenation point inside a word, and
// the closing forced break of a paragraph.
std::vector<KnuthPlassItem> generated_paragraph(Random& random, int words) {
  std::vector<KnuthPlassItem> items;
  for (int i = 0; i < words; ++i) {
    if (i > 0) items.emplace_back(kWordSpace);
    if (random.next() % 11 == 0) {
      items.emplace_back(Box{"", {}, random.between(6, 25)});
      items.emplace_back(Penalty{3, 50, true});
    }
    items.emplace_back(Box{"", {}, random.between(8, 50)});
  }
  items.emplace_back(Penalty{0, -10000, false});
  return items;
}

// Shapes as paragraphs meet them: plain, a three-line initial, a first-line
// indent, and last-line constraints over both kinds.
std::vector<LineShape> shapes(float w) {
  LineShape drop_cap;
  drop_cap.widths = {w - 38, w - 38, w - 38, w};
  drop_cap.indents = {38, 38, 38, 0};
  LineShape indented;
  indented.widths = {w - 12, w};
  indented.indents = {12, 0};
  LineShape balanced = uniform_line_shape(w);
  balanced.min_words = 2;
  balanced.balance_slack = true;
  LineShape constrained_initial = drop_cap;
  constrained_initial.min_width_ratio = 0.3f;
  constrained_initial.balance_slack = true;
  return {uniform_line_shape(w), drop_cap, indented, balanced, constrained_initial};
}

TEST(KnuthPlassCorpus, BreaksEqualTheReference) {
  Random random(5785);
  int strict = 0, last_pass = 0;
  for (const float measure : {120.0f, 180.0f, 240.0f, 312.0f}) {
    for (int p = 0; p < 120; ++p) {
      const auto items = generated_paragraph(random, 20 + static_cast<int>(random.next() % 140));
      for (const LineShape& shape : shapes(measure)) {
        const reference::Result expected = reference::Breaker(items, shape).run(2.0);
        const auto got = knuth_plass_break_with_demerits(items, shape, 2.0f);
        std::vector<std::uint64_t> ends;
        double total = 0;
        for (const auto& line : got.lines) ends.push_back(line.end);
        for (const double d : got.demerits) total += d;
        ASSERT_EQ(ends, expected.ends) << "measure " << measure << ", paragraph " << p << ", "
                                       << shape.widths.size() << " widths";
        ASSERT_FALSE(expected.totals.empty());
        EXPECT_NEAR(total, expected.totals.back(), 1e-9 * std::fabs(expected.totals.back()) + 1e-6);
        (expected.pass == 3 ? last_pass : strict) += 1;
      }
    }
  }
  // The corpus reaches both the strict passes and the last one.
  EXPECT_GT(strict, 0);
  EXPECT_GT(last_pass, 0);
}

// The smallest possible ratio of the loosest line but the last, over every
// breaking whose lines fit (r >= -1): what the best breaking needs.
double minimax_ratio(const std::vector<KnuthPlassItem>& items, float measure) {
  std::vector<std::size_t> breaks{0};  // item index after which a line may end
  for (std::size_t i = 1; i < items.size(); ++i)
    if (std::holds_alternative<Glue>(items[i])) breaks.push_back(i);
  breaks.push_back(items.size() - 1);  // the closing forced break
  const auto measure_line = [&](std::size_t from, std::size_t to, double& natural, double& stretch,
                                double& shrink) {
    natural = stretch = shrink = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (const auto* b = std::get_if<Box>(&items[i])) natural += b->width;
      if (const auto* g = std::get_if<Glue>(&items[i]))
        natural += g->width, stretch += g->stretch, shrink += g->shrink;
    }
  };
  std::vector<double> best(breaks.size(), INFINITY);
  best[0] = -INFINITY;
  for (std::size_t j = 1; j < breaks.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (best[i] == INFINITY) continue;
      const std::size_t from = i == 0 ? 0 : breaks[i] + 1;
      double natural, stretch, shrink;
      measure_line(from, breaks[j], natural, stretch, shrink);
      if (natural - shrink > measure) continue;
      const bool last = j + 1 == breaks.size();
      const double d = measure - natural;
      const double r = last    ? std::min(0.0, d / shrink)
                       : d > 0 ? (stretch > 0 ? d / stretch : INFINITY)
                               : d / shrink;
      best[j] = std::min(best[j], std::max(best[i], r));
    }
  }
  return best.back();
}

TEST(KnuthPlassCorpus, LongPointedWordsAtANarrowMeasureAreNotTorn) {
  const char* const kWords[] = {"וְהִתְקַדִּשְׁתֶּם", "בְּמִשְׁמְרוֹתֵיהֶם", "הַמִּשְׁפָּטִים",   "וּלְהַבְדִּיל", "לְהִתְקַדֵּשׁ",
                                "הַשְּׁלִישִׁית",  "וַיְדַבֵּר",      "וּבְמוֹעֲדֵיכֶם", "לְדֹרֹתֵיכֶם", "וְהַמְּצֹרָע",
                                "תִּשְׁמְרוּ",    "וַיִּשְׁתַּחֲווּ",    "מִשְׁכְּנוֹתֶיךָ",  "הַמְּקַדְּשִׁים", "וְהִשְׁתַּחֲוִיתֶם",
                                "לְמִשְׁפְּחֹתָם",  "בְּהִתְהַלְּכוֹ",    "אֲבוֹתֵיכֶם",   "וּמִשְׁמַרְתָּם", "הַמִּתְנַדְּבִים",
                                "וְנִסְלַח",    "לְעֵינֵיהֶם",    "בְּמוֹשְׁבֹתֵיכֶם", "וַיְצַוֵּם",   "הַנִּשְׁאָרִים",
                                "וּמִקְדָּשִׁי",   "תְּשׁוּבָתָם",     "לְהַשְׁמִידָם",   "וְהִתְוַדּוּ",  "בְּיִשְׂרָאֵל"};
  const FontChain chain = font_chain_for_family(testing::font_store(), "Noto Serif Hebrew");
  std::vector<ShapedRun> runs;  // the boxes borrow their glyphs
  runs.reserve(std::size(kWords));
  std::vector<KnuthPlassItem> items;
  for (const char* word : kWords) {
    if (!items.empty()) items.emplace_back(kWordSpace);
    const ShapedRun& run = runs.emplace_back(shape_or_estimate_run(chain, word, 11, true, {}));
    items.emplace_back(Box{word, run.glyphs, run.width});
  }
  items.emplace_back(Penalty{0, -10000, false});

  constexpr float kMeasure = 180;
  const double needed = minimax_ratio(items, kMeasure);
  ASSERT_GT(needed, 2.0) << "the case must be beyond the tolerance of the strict pass";
  const auto lines = knuth_plass_break(items, uniform_line_shape(kMeasure), 2.0f);
  ASSERT_GT(lines.size(), 2u);
  float loosest = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    loosest = std::max(loosest, lines[i].adjustment_ratio);
    EXPECT_GE(lines[i].adjustment_ratio, -1.0f) << "line " << i << " is overfull";
    EXPECT_GT(lines[i].end - lines[i].start, 1u) << "line " << i << " holds one word";
  }
  EXPECT_LE(loosest, needed + 1e-4);
}

TEST(KnuthPlassCorpus, NoLineLooserThanTheBestBreakingNeeds) {
  // Paragraphs without hyphenation points, so that the breaker's choices are
  // the helper's. Where the best breaking needs a line beyond the badness
  // cap, no line of the result is looser than that, and none is overfull.
  Random random(99);
  int beyond_cap = 0;
  for (const float measure : {120.0f, 180.0f, 240.0f}) {
    for (int p = 0; p < 60; ++p) {
      std::vector<KnuthPlassItem> items;
      for (const auto& item :
           generated_paragraph(random, 20 + static_cast<int>(random.next() % 100)))
        if (!std::holds_alternative<Penalty>(item) || std::get<Penalty>(item).value <= -10000)
          items.push_back(item);
      const double needed = minimax_ratio(items, measure);
      if (!std::isfinite(needed) || needed <= std::cbrt(100.0)) continue;
      ++beyond_cap;
      const auto lines = knuth_plass_break(items, uniform_line_shape(measure), 2.0f);
      float loosest = 0;
      for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        loosest = std::max(loosest, lines[i].adjustment_ratio);
      EXPECT_LE(loosest, needed + 1e-4) << "measure " << measure << ", paragraph " << p;
      for (const auto& line : lines)
        EXPECT_GE(line.adjustment_ratio, -1.0f) << "measure " << measure << ", paragraph " << p;
    }
  }
  EXPECT_GT(beyond_cap, 0);
}

}  // namespace
}  // namespace vmr::typeset
