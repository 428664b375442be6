/*
 * Checks the operations that keep a paragraph's formatting as a list of spans: normalising,
 * shifting for inserted text, removing, slicing, and applying or replacing formats. Spans are
 * half-open ranges counted in characters, and the expected lists show the rules shared by the
 * edits: later formats win, empty ones vanish, and touching equal ones join. Hand-written cases
 * fix the boundaries, and whole lists are compared, so order and split points matter as much as
 * formats. The last test runs random lists through normalize_spans and the slower layered
 * reference, which must agree piece by piece.
 */
#include "vmr/core/span_list.hpp"

#include "reference_algorithms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace {

using namespace vmr::core;

CharacterFormat weight(std::uint16_t w) {
  CharacterFormat f;
  f.font_weight = w;
  return f;
}
CharacterFormat italic() {
  CharacterFormat f;
  f.italic = true;
  return f;
}
// Only the tint varies between calls, so two results differ in that one number and equality has to
// look at it.
CharacterFormat spot_tint(float tint) {
  CharacterFormat f;
  f.color = Spot{"Red", tint, {0, 1, 1, 0}};
  return f;
}

using Spans = std::vector<TextSpan>;

TEST(SpanList, NormalisesByLayeringLaterSpansOverEarlierOnes) {
  const CharacterFormat bold = weight(700), ital = italic();
  struct Case {
    const char* what;
    Spans input;
    std::size_t length;
    Spans expected;
  };
  // Kept out of the table below: a NaN size is unequal even to itself, so comparing whole lists
  // would fail on a correct result.
  CharacterFormat nan_size;
  nan_size.font_size_pt = std::numeric_limits<float>::quiet_NaN();
  // The list is present but holds nothing, which is not the same as an unset one and must survive
  // normalisation.
  CharacterFormat empty_features;
  empty_features.opentype_features = FeatureSettings{};
  // Order in the input decides who wins. With italic 5-15 first and bold 0-10 laid over it, bold
  // keeps all of 0-10 and italic only 10-15. In the dropped case, 8-9 starts at the length of 8,
  // and 3-2 ends before it starts.
  const Case cases[] = {
      {"empty", {}, 10, {}},
      {"A then B", {{0, 10, bold}, {5, 15, ital}}, 20, {{0, 5, bold}, {5, 15, ital}}},
      {"B then A", {{5, 15, ital}, {0, 10, bold}}, 20, {{0, 10, bold}, {10, 15, ital}}},
      {"inner span splits outer",
       {{0, 10, bold}, {3, 5, ital}},
       10,
       {{0, 3, bold}, {3, 5, ital}, {5, 10, bold}}},
      {"past the end is cut", {{2, 30, bold}}, 8, {{2, 8, bold}}},
      {"at the end is dropped", {{8, 9, bold}, {3, 2, bold}}, 8, {}},
      {"empty format dropped, clears nothing",
       {{0, 10, bold}, {2, 4, CharacterFormat{}}},
       10,
       {{0, 10, bold}}},
      {"equal neighbours merge", {{5, 9, bold}, {0, 5, bold}}, 10, {{0, 9, bold}}},
      {"tint differs: no merge",
       {{0, 5, spot_tint(1)}, {5, 9, spot_tint(0.5f)}},
       10,
       {{0, 5, spot_tint(1)}, {5, 9, spot_tint(0.5f)}}},
      {"empty feature list is a format", {{0, 2, empty_features}}, 4, {{0, 2, empty_features}}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_spans(c.input, c.length), c.expected) << c.what;

  // NaN never equals itself, so touching NaN spans stay apart.
  const Spans nan_spans = normalize_spans({{0, 2, nan_size}, {2, 4, nan_size}}, 4);
  ASSERT_EQ(nan_spans.size(), 2u);
  EXPECT_FALSE(character_format_equals(nan_size, nan_size));
  EXPECT_FALSE(is_empty_format(empty_features));
}

TEST(SpanList, InsertedTextNeverTakesTheSurroundingFormat) {
  const CharacterFormat bold = weight(700), ital = italic();
  // The three positions of an insertion at 5: a span ending there does not grow, one starting
  // there moves whole by 3, and one around it splits into 2-5 and 8-11. The final argument does
  // not cap the result, since an end of 11 is expected with 10 passed.
  EXPECT_EQ(shift_spans_for_insert(Spans{{2, 5, bold}}, 5, 3, {}, 10), (Spans{{2, 5, bold}}));
  EXPECT_EQ(shift_spans_for_insert(Spans{{5, 8, bold}}, 5, 3, {}, 10), (Spans{{8, 11, bold}}));
  EXPECT_EQ(shift_spans_for_insert(Spans{{2, 8, bold}}, 5, 3, {}, 10),
            (Spans{{2, 5, bold}, {8, 11, bold}}));
  // The new text's spans count from its own start. 0-100 is cut to the 4 inserted characters and
  // then moved by 10, giving 10-14.
  EXPECT_EQ(shift_spans_for_insert({}, 10, 4, Spans{{0, 100, ital}}, 20), (Spans{{10, 14, ital}}));
  // The inserted text's own span in the gap of a split span.
  EXPECT_EQ(shift_spans_for_insert(Spans{{2, 8, bold}}, 5, 3, Spans{{0, 3, bold}}, 10),
            (Spans{{2, 11, bold}}));
  // Offsets from outside that would wrap are held at the top instead.
  const auto huge = std::numeric_limits<std::size_t>::max();
  // Plain addition of 5 would wrap the two ends to 3 and 4 and format a character near the start.
  // Held at the top, both ends meet and the span vanishes.
  EXPECT_EQ(shift_spans_for_insert(Spans{{huge - 1, huge, bold}}, 0, 5, {}, 10), Spans{});
}

TEST(SpanList, RemovesAndSlicesRanges) {
  const CharacterFormat bold = weight(700), ital = italic();
  const Spans two{{0, 6, bold}, {6, 12, ital}};
  // Bold loses 4-6, italic loses 6-8, and what is left of italic moves back by the 4 removed
  // characters, from 8-12 to 4-8.
  EXPECT_EQ(remove_span_range(two, 4, 8, 12), (Spans{{0, 4, bold}, {4, 8, ital}}));
  EXPECT_EQ(remove_span_range(two, 0, 6, 12), (Spans{{0, 6, ital}}));
  EXPECT_EQ(remove_span_range(two, 8, 4, 12), two);  // reversed range removes nothing
  EXPECT_EQ(remove_span_range(two, 0, 40, 12), Spans{});
  // Slices count from their own start, so 6-9 of the paragraph becomes 0-3.
  EXPECT_EQ(slice_spans(two, 6, 9), (Spans{{0, 3, ital}}));
  EXPECT_EQ(slice_spans(two, 4, 8), (Spans{{0, 2, bold}, {2, 4, ital}}));
  EXPECT_EQ(slice_spans(two, 12, 14), Spans{});
  // A reversed range holds the rebased end at zero instead of wrapping it.
  EXPECT_EQ(slice_spans(two, 5, 3), (Spans{{0, 0, bold}}));
}

TEST(SpanList, AppliesAndReplacesFormatsInAParagraph) {
  const CharacterFormat bold = weight(700), ital = italic();
  ParagraphNode p;
  p.text = "\xD7\x91\xD7\x92 abcdefgh";  // 11 characters, 13 bytes
  ASSERT_EQ(char_count(p.text), 11u);
  p.spans = {{0, 10, ital}};

  // From here on each step works on the spans left by the one before, so their order matters. An
  // empty format changes nothing; it does not clear the italic.
  apply_format_to_range(p, 2, 4, CharacterFormat{});
  EXPECT_EQ(p.spans, (Spans{{0, 10, ital}}));
  apply_format_to_range(p, 2, 4, bold);
  EXPECT_EQ(p.spans, (Spans{{0, 2, ital}, {2, 4, bold}, {4, 10, ital}}));
  // The end of 50 is cut to 11, the count of characters, not to the 13 bytes.
  apply_format_to_range(p, 9, 50, bold);
  EXPECT_EQ(p.spans, (Spans{{0, 2, ital}, {2, 4, bold}, {4, 9, ital}, {9, 11, bold}}));

  // The new spans count from 1: 0-2 lands on 1-3, 5-100 is cut to 6-10, and the empty format is
  // dropped. Old formats survive only outside 1-10, so 3-6 is left plain.
  replace_paragraph_spans(p, 1, 10, Spans{{0, 2, bold}, {5, 100, ital}, {3, 4, CharacterFormat{}}});
  EXPECT_EQ(p.spans, (Spans{{0, 1, ital}, {1, 3, bold}, {6, 10, ital}, {10, 11, bold}}));

  replace_paragraph_spans(p, 20, 30, Spans{{0, 1, bold}});  // outside the text: only normalises
  EXPECT_EQ(p.spans, (Spans{{0, 1, ital}, {1, 3, bold}, {6, 10, ital}, {10, 11, bold}}));
}

TEST(SpanList, ComparesFeatureListsElementWise) {
  const FeatureSettings a{{"liga", 1}, {"kern", 0}};
  EXPECT_TRUE(feature_settings_equal(a, FeatureSettings{{"liga", 1}, {"kern", 0}}));
  EXPECT_FALSE(feature_settings_equal(a, FeatureSettings{{"liga", 1}, {"kern", 1}}));
  // The same pairs in another order are unequal: the list is compared as a sequence, not as a set.
  EXPECT_FALSE(feature_settings_equal(a, FeatureSettings{{"kern", 0}, {"liga", 1}}));
}

TEST(SpanList, SweepGivesTheLayeredResult) {
  // A fixed seed gives the same lists on every run, so a reported round can be reproduced.
  std::mt19937_64 rng(17);
  CharacterFormat nan_size;
  nan_size.font_size_pt = std::numeric_limits<float>::quiet_NaN();
  const CharacterFormat formats[] = {weight(700),     weight(400), italic(),
                                     spot_tint(0.5f), nan_size,    CharacterFormat{}};
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 39 and starts from 0 to 44, so empty texts and spans wholly past the
    // end both occur.
    const std::size_t length = rng() % 40;
    Spans spans;
    for (std::size_t n = rng() % 12; n > 0; --n) {
      const std::size_t start = rng() % 45;
      const std::size_t end =
          rng() % 9 == 0 ? std::numeric_limits<std::size_t>::max() : start + rng() % 15;
      // About one span in thirteen is reversed. When its end is the largest value, end + 1 wraps
      // to 0 and the span covers the whole text instead.
      spans.push_back(
          {rng() % 13 == 0 ? end + 1 : start, end, formats[rng() % std::size(formats)]});
    }
    const Spans fast = normalize_spans(spans, length);
    const Spans slow = reference::layered_normalize(spans, length);
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of one.
    ASSERT_EQ(fast.size(), slow.size()) << "round " << round;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      // NaN formats never compare equal, so compare their written form.
      EXPECT_EQ(fast[i].start, slow[i].start) << "round " << round;
      EXPECT_EQ(fast[i].end, slow[i].end) << "round " << round;
      // These four fields are the only ones the formats above set. The size is compared by
      // presence alone, because its only value here is NaN.
      EXPECT_EQ(fast[i].format.font_weight, slow[i].format.font_weight);
      EXPECT_EQ(fast[i].format.italic, slow[i].format.italic);
      EXPECT_EQ(fast[i].format.color, slow[i].format.color);
      EXPECT_EQ(fast[i].format.font_size_pt.has_value(), slow[i].format.font_size_pt.has_value());
    }
  }
}

}  // namespace
