#include "pages/page_breaking.hpp"

#include <gtest/gtest.h>

namespace vmr::typeset {
namespace {

// A paragraph of `lines` lines of `height` points as page-break blocks.
std::vector<PageBreakBlock> paragraph(std::size_t index, std::size_t lines, float height = 10,
                                      std::uint8_t orphans = 2, std::uint8_t widows = 2) {
  std::vector<PageBreakBlock> blocks;
  for (std::size_t i = 0; i < lines; ++i) {
    PageBreakBlock b;
    b.line.height = height;
    b.token.paragraph_index = index;
    b.token.char_offset = i;
    b.line_index = i;
    b.line_count = lines;
    b.orphans = orphans;
    b.widows = widows;
    blocks.push_back(b);
  }
  return blocks;
}

std::vector<PageBreakBlock> join(std::initializer_list<std::vector<PageBreakBlock>> parts) {
  std::vector<PageBreakBlock> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::size_t> lines_per_page(const std::vector<PagePlan>& plans) {
  std::vector<std::size_t> out;
  for (const PagePlan& p : plans) out.push_back(p.lines.size());
  return out;
}

PageBreakSettings height(float h) {
  return PageBreakSettings{8, h};
}

TEST(PageBreaking, EverythingFitsOnOnePage) {
  const auto blocks = join({paragraph(0, 3), paragraph(1, 2)});
  const auto plans = choose_page_breaks(height(100), blocks, 1);
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_FALSE(plans[0].break_token);
  EXPECT_FLOAT_EQ(plans[0].used_height, 50);
  EXPECT_FLOAT_EQ(plans[0].lines.back().baseline_y, 50);
  EXPECT_EQ(plans[0].lines.back().line_index, 4u);
  EXPECT_TRUE(choose_page_breaks(height(100), {}, 1).empty());
}

TEST(PageBreaking, AnOpenEndLeavesTheLastPageUnmade) {
  // 25 lines on pages of 10: with the text going on, the third page (whose
  // end depends on what follows) is not made and its blocks keep their lines.
  const auto make = [] {
    auto blocks = join({paragraph(0, 12), paragraph(1, 13)});
    for (PageBreakBlock& b : blocks) b.line.text = "x";
    return blocks;
  };
  auto blocks = make();
  PageBreakSettings open = height(100);
  open.open_end = true;
  const auto whole = choose_page_breaks(height(100), blocks, 1);
  const auto plans = choose_page_breaks_in_place(open, blocks, 1);
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_EQ(plans.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(plans[k].lines, whole[k].lines);
  EXPECT_TRUE(plans[2].open);
  EXPECT_TRUE(plans[2].lines.empty());
  EXPECT_EQ(plans[2].first_block, whole[2].first_block);
  for (std::size_t b = 0; b < blocks.size(); ++b)
    EXPECT_EQ(blocks[b].line.text.empty(), b < plans[2].first_block) << "block " << b;

  // A page decided before the last block is made all the same.
  blocks = make();
  blocks[20].break_before = true;
  const auto cut = choose_page_breaks_in_place(open, blocks, 1);
  ASSERT_FALSE(cut.empty());
  EXPECT_TRUE(cut.back().open);
  EXPECT_EQ(cut.back().first_block, 20u);
}

TEST(PageBreaking, OddPageStartGetsABlankPageOnlyOnAnEvenPage) {
  for (const std::size_t first : {1u, 2u}) {
    // Three pages of one paragraph each, the third to start on an odd page:
    // it would fall on page first + 2.
    auto blocks = join({paragraph(0, 10), paragraph(1, 10), paragraph(2, 3)});
    blocks[20].starts_on_odd_page = true;
    blocks[10].break_before = true;
    blocks[20].break_before = true;
    const auto plans = choose_page_breaks(height(100), blocks, first);
    if (first == 2) {  // would be page 4: page 4 is blank, the text on 5
      ASSERT_EQ(plans.size(), 4u);
      EXPECT_TRUE(plans[2].is_blank);
      EXPECT_TRUE(plans[2].lines.empty());
      EXPECT_FALSE(plans[2].break_token);
      EXPECT_EQ(plans[3].lines.size(), 3u);
    } else {  // would be page 3: no blank page
      ASSERT_EQ(plans.size(), 3u);
      EXPECT_FALSE(plans[2].is_blank);
    }
  }
}

TEST(PageBreaking, OrphansAndWidowsMoveTheBreak) {
  // A 3-line paragraph, then one of 10 lines; 9 lines fit on a page. A
  // break after line 6 of the second paragraph (its 6th line, 4 left) is the
  // fullest place without a penalty... unless the rules forbid it.
  struct Case {
    std::uint8_t orphans, widows;
    std::size_t first_page_lines;
  };
  const Case cases[] = {
      {2, 2, 9},  // 6 lines of the 10 before the break, 4 after: allowed
      {2, 5, 8},  // 5 widows needed: the break moves up to 5 + 5
      {7, 2, 3},  // 7 orphans cannot be met on the page: break between paragraphs
  };
  for (const Case& c : cases) {
    const auto blocks = join({paragraph(0, 3), paragraph(1, 10, 10, c.orphans, c.widows)});
    const auto plans = choose_page_breaks(height(90), blocks, 1);
    ASSERT_GE(plans.size(), 2u);
    EXPECT_EQ(plans[0].lines.size(), c.first_page_lines) << int(c.orphans) << int(c.widows);
    ASSERT_TRUE(plans[0].break_token);
    EXPECT_EQ(*plans[0].break_token, blocks[c.first_page_lines].token);
  }
}

TEST(PageBreaking, NeverLeavesAnOrphanOrWidowWhileAFreePlaceExists) {
  // 10 lines with orphans and widows 2 across a page of 9 and 10 lines.
  for (const float page : {90.0f, 80.0f, 20.0f, 30.0f}) {
    const auto blocks = paragraph(0, 10);
    const auto plans = choose_page_breaks(height(page), blocks, 1);
    std::size_t before = 0;
    for (std::size_t k = 0; k + 1 < plans.size(); ++k) {
      before += plans[k].lines.size();
      EXPECT_NE(before, 1u) << page;
      EXPECT_NE(before, 9u) << page;
    }
  }
}

TEST(PageBreaking, ZeroContentHeightPutsOneLineOnEachPage) {
  const auto blocks = join({paragraph(0, 3), paragraph(1, 2)});
  for (const float h : {0.0f, -5.0f}) {
    const auto plans = choose_page_breaks(height(h), blocks, 1);
    EXPECT_EQ(lines_per_page(plans), (std::vector<std::size_t>{1, 1, 1, 1, 1})) << h;
  }
}

TEST(PageBreaking, BreakBeforeAndAfter) {
  auto before = join({paragraph(0, 2), paragraph(1, 2), paragraph(2, 2)});
  before[2].break_before = true;
  EXPECT_EQ(lines_per_page(choose_page_breaks(height(500), before, 1)),
            (std::vector<std::size_t>{2, 4}));

  auto after = join({paragraph(0, 2), paragraph(1, 2), paragraph(2, 2)});
  for (std::size_t i = 2; i < 4; ++i) after[i].break_after = true;
  EXPECT_EQ(lines_per_page(choose_page_breaks(height(500), after, 1)),
            (std::vector<std::size_t>{4, 2}));
}

TEST(PageBreaking, KeepWithNextAvoidsEndingAPageAfterTheParagraph) {
  // Paragraphs of 2 lines; 5 lines fit. Without keeps the page ends after
  // the second paragraph (4 lines); keep-with-next on it moves the break.
  auto blocks = join({paragraph(0, 2), paragraph(1, 2), paragraph(2, 2, 10, 1, 1)});
  EXPECT_EQ(choose_page_breaks(height(50), blocks, 1)[0].lines.size(), 5u);
  blocks = join({paragraph(0, 2), paragraph(1, 2, 10, 2, 2), paragraph(2, 2)});
  EXPECT_EQ(choose_page_breaks(height(50), blocks, 1)[0].lines.size(), 4u);
  blocks[3].keep_with_next = true;
  EXPECT_EQ(choose_page_breaks(height(50), blocks, 1)[0].lines.size(), 2u);
}

TEST(PageBreaking, SpaceBeforeIsDroppedAtTheTopOfAPage) {
  auto blocks = join({paragraph(0, 1), paragraph(1, 1), paragraph(2, 1)});
  for (auto& b : blocks) b.space_before_pt = 5;
  blocks[2].break_before = true;
  const auto plans = choose_page_breaks(height(500), blocks, 1);
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_FLOAT_EQ(plans[0].lines[0].baseline_y, 10);
  EXPECT_FLOAT_EQ(plans[0].lines[1].baseline_y, 25);
  EXPECT_FLOAT_EQ(plans[1].lines[0].baseline_y, 10);
}

TEST(PageBreaking, DropCapHangsBesideItsParagraph) {
  // A drop cap 45 pt high opening a paragraph of four 10 pt lines: the
  // lines stand beside it, and the next paragraph begins below it.
  auto blocks = join({paragraph(0, 5), paragraph(1, 1)});
  blocks[0].line.is_drop_cap = true;
  blocks[0].line.height = 45;
  const auto plans = choose_page_breaks(height(500), blocks, 1);
  ASSERT_EQ(plans.size(), 1u);
  const auto& lines = plans[0].lines;
  EXPECT_FLOAT_EQ(lines[0].baseline_y, 0.78f * 45);
  EXPECT_FLOAT_EQ(lines[1].baseline_y, 10);
  EXPECT_FLOAT_EQ(lines[4].baseline_y, 40);
  EXPECT_FLOAT_EQ(lines[5].baseline_y, 55);
  EXPECT_FLOAT_EQ(plans[0].used_height, 55);
}

}  // namespace
}  // namespace vmr::typeset
