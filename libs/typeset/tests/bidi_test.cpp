/*
 * Checks that paragraph_bidi_levels answers one level for each byte of the UTF-8 text along with
 * the paragraph's direction, and that visual_order turns such levels into the order in which the
 * positions are shown.
 */
#include "vmr/typeset/bidi.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vmr::typeset {
namespace {

TEST(ParagraphBidi, LevelsPerByteAndParagraphDirection) {
  // Hebrew first: right to left; the Latin word is embedded at level 2.
  const std::string text = "שלום abc";
  const BidiLevels b = paragraph_bidi_levels(text);
  ASSERT_EQ(b.levels.size(), text.size());
  EXPECT_TRUE(b.is_rtl);
  EXPECT_EQ(b.levels[0], 1);
  EXPECT_EQ(b.levels[1], 1) << "both bytes of a letter carry its level";
  EXPECT_EQ(b.levels[text.size() - 1], 2);

  const BidiLevels latin = paragraph_bidi_levels("abc שלום");
  EXPECT_FALSE(latin.is_rtl);
  EXPECT_EQ(latin.levels[0], 0);
  // The three letters and the space take bytes 0 to 3, so byte 4 opens the first Hebrew letter.
  EXPECT_EQ(latin.levels[4], 1);

  EXPECT_FALSE(paragraph_bidi_levels("123 ...").is_rtl) << "no strong character: left to right";
  EXPECT_TRUE(paragraph_bidi_levels("").levels.empty());
}

TEST(ParagraphBidi, InvalidBytesAndAstralCharactersKeepOneLevelPerByte) {
  const std::string text = "א\xff\xfe😀ב";
  const BidiLevels b = paragraph_bidi_levels(text);
  ASSERT_EQ(b.levels.size(), text.size());
  EXPECT_TRUE(b.is_rtl);
  EXPECT_EQ(b.levels.back(), 1);
}

TEST(VisualOrder, ReversesRunsFromTheHighestLevelDown) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::vector<std::size_t> order;
  };
  // {1, 2, 2, 1} step by step: turning the run at level 2 gives 0 2 1 3, and turning the whole at
  // level 1 gives 3 1 2 0.
  const Case cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      {{0, 0, 1, 1, 0}, {0, 1, 3, 2, 4}},
      {{1, 2, 2, 1}, {3, 1, 2, 0}},
      {{2, 2, 2}, {0, 1, 2}},  // reversed at 2, back again at 1
  };
  for (const auto& c : cases) EXPECT_EQ(visual_order(c.levels), c.order);
}

}  // namespace
}  // namespace vmr::typeset
