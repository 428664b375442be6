/*
 * Tests how a run of laid-out lines is divided over the columns of one page. Paragraphs are
 * flattened by column_flow_items into one item per line, prefix sums give the height of any range
 * of items, and the splitter picks break positions by weighing uneven bottoms against penalties
 * for breaking rules. fill_columns is the whole path, ending in frames and diagnostics, while the
 * other tests call the single steps with hand-made limits. Heights are in points in the frames but
 * in thousandths of a point in the items, so one 12 pt line is 12000.
 */
#include "pages/column_fill.hpp"

#include <gtest/gtest.h>

#include "pages/page_assembly.hpp"

namespace vmr::typeset {
namespace {

// Paragraphs of the given line counts, 12 pt lines, through column_flow_items.
std::vector<ColumnFlowItem> paragraphs(std::initializer_list<std::size_t> counts,
                                       std::uint8_t orphans = 2, std::uint8_t widows = 2) {
  // The list is a local that ends with this call, so the tests work on the returned items alone.
  std::vector<LaidOutParagraph> laid_out;
  for (const std::size_t count : counts) {
    LaidOutParagraph p;
    p.lines.resize(count);
    for (LineLayout& line : p.lines) line.height = 12;
    p.orphan_control = orphans;
    p.widow_control = widows;
    laid_out.push_back(std::move(p));
  }
  return column_flow_items(laid_out);
}

// Runs fill_columns over all items as page 3. The rectangles give only x and width; the vertical
// place comes from `top` and `column_height`, which is why frames are later expected at y 40.
// There are three rectangles, so `columns` must not exceed 3.
ColumnFillResult fill(const std::vector<ColumnFlowItem>& items, std::size_t columns, float height,
                      core::ColumnDistribution d = core::ColumnDistribution::Balanced) {
  static const std::vector<Rect> rects = {Rect{0, 0, 100, 0}, Rect{110, 0, 100, 0},
                                          Rect{220, 0, 100, 0}};
  ColumnFillRequest request;
  request.columns = rects;
  request.column_count = columns;
  request.distribution = d;
  request.page_number = 3;
  request.flow_id = "main";
  request.top = 40;
  request.column_height = height;
  return fill_columns(items, items.size(), request);
}

// A column that received no lines has no frame, so the result can be shorter than the number of
// columns asked for.
std::vector<std::size_t> lines_per_frame(const ColumnFillResult& r) {
  std::vector<std::size_t> out;
  for (const FrameLayout& f : r.frames) out.push_back(f.lines.size());
  return out;
}

TEST(ColumnFill, SplitFrameIntoColumns) {
  struct Case {
    float width;
    std::uint8_t count;
    bool rtl;
    std::vector<float> xs;
    float column_width;
  };
  // The gutter is 12. At width 100, three columns would be (100 - 24) / 3 = 25.33 wide, so the
  // count drops to two of (100 - 12) / 2 = 44. At width 80 two columns would be 34, which is still
  // too narrow. Seven columns in 1000 would be 132.57 wide, so it is a limit of six on the count
  // that applies there, giving (1000 - 60) / 6 = 156.667. A count of 0 is treated as 1.
  const Case cases[] = {
      {100, 3, false, {0, 56}, 44},  // too narrow for 3: 2 of 44
      {80, 3, false, {0}, 80},       // one column, no gutter
      {1000, 7, false, {0, 168.667f, 337.333f, 506, 674.667f, 843.333f}, 156.667f},
      {100, 0, false, {0}, 100},
      {400, 2, true, {206, 0}, 194},  // right to left: column 0 rightmost
  };
  for (const Case& c : cases) {
    const auto rects = split_frame_into_columns(Rect{0, 5, c.width, 50}, c.count, 12, c.rtl);
    ASSERT_EQ(rects.size(), c.xs.size()) << c.width << " " << int(c.count);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_NEAR(rects[i].x, c.xs[i], 0.01) << c.width;
      EXPECT_NEAR(rects[i].width, c.column_width, 0.01);
      EXPECT_EQ(rects[i].y, 5);
    }
  }
  // The case of the column section: printable x 50, width 400.
  const auto rtl = split_frame_into_columns(Rect{50, 0, 400, 10}, 2, 12, true);
  // The x of the source frame is kept: 50 + 194 + 12 = 256 for the right column, 50 for the left.
  EXPECT_FLOAT_EQ(rtl[0].x, 256);
  EXPECT_FLOAT_EQ(rtl[1].x, 50);
}

TEST(ColumnFill, TenOneLineParagraphsBalanceEvenly) {
  const auto items = paragraphs({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const ColumnFillResult r = fill(items, 2, 200);
  EXPECT_EQ(lines_per_frame(r), (std::vector<std::size_t>{5, 5}));
  EXPECT_EQ(r.bottom_delta_milli_pt, 0);
  EXPECT_TRUE(r.diagnostics.empty());
  // Five lines of 12 pt in each column.
  EXPECT_FLOAT_EQ(r.used_height, 60);
  EXPECT_EQ(r.frames[1].frame_id, "frame_3_b0_col_1");
  EXPECT_FLOAT_EQ(r.frames[1].rect.y, 40);
  // Baselines are relative to the frame, not the page: the fifth line is at 60 although the frame
  // starts at 40.
  EXPECT_FLOAT_EQ(r.frames[1].lines.back().baseline_y, 60);
}

TEST(ColumnFill, ElevenOneLineParagraphsWarnOfTheResidualDelta) {
  const auto items = paragraphs({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const ColumnFillResult r = fill(items, 2, 200);
  // 5 and 6 or 6 and 5 would be equally uneven, 60 pt against 72 pt; the extra line is expected in
  // the later column.
  EXPECT_EQ(lines_per_frame(r), (std::vector<std::size_t>{5, 6}));
  EXPECT_EQ(r.bottom_delta_milli_pt, 12000);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  const LayoutDiagnostic& d = r.diagnostics[0];
  EXPECT_EQ(d.code, "COLUMN_BALANCE_DELTA_EXCEEDED");
  EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
  EXPECT_EQ(d.message, "Page 3: residual column bottom delta is 12.00pt (threshold 2.00pt)");
  EXPECT_EQ(d.bottom_delta_pt, 12.0f);
}

TEST(ColumnFill, BreakRulesInsideAParagraph) {
  // One 3-line paragraph in 2 columns: a break after its first line breaks
  // the orphan rule, after the second the widow rule.
  const auto strict = paragraphs({3});
  // Element-wise sums over the items, passed along with them; they have to be rebuilt whenever the
  // items change in a way that affects them.
  const auto sums = column_height_prefix_sums(strict);
  // Strictly, the paragraph can only stay whole in the first column.
  const auto whole = split_lines_into_columns(strict, 3, sums, 2, 36000, false);
  ASSERT_TRUE(whole);
  // Column k holds the items from breaks[k] up to but not including breaks[k + 1], so {0, 3, 3}
  // leaves the second column empty. Its bottom counts as 0, hence the spread of 36000.
  EXPECT_EQ(whole->breaks, (std::vector<std::size_t>{0, 3, 3}));
  EXPECT_EQ(whole->spread, 36000);
  const auto relaxed = split_lines_into_columns(strict, 3, sums, 2, 36000, true);
  ASSERT_TRUE(relaxed);
  EXPECT_TRUE(relaxed->relaxed);
  // Either possible break violates just one of the two rules, and that costs 8000.
  EXPECT_EQ(relaxed->penalty, 8000);
  const auto loose = paragraphs({3}, 1, 1);
  const auto plan =
      split_lines_into_columns(loose, 3, column_height_prefix_sums(loose), 2, 36000, false);
  ASSERT_TRUE(plan);
  // With both controls at 1 a break inside the paragraph is legal, but it still costs 200, so a
  // break between paragraphs is preferred when all else is equal.
  EXPECT_EQ(plan->penalty, 200);
  EXPECT_FALSE(plan->relaxed);
}

TEST(ColumnFill, RelaxingTheRulesIsReported) {
  // A 3-line paragraph in 2 columns one line high: no break keeps the
  // rules, so the rule-free fallback splits it.
  const ColumnFillResult r = fill(paragraphs({3}), 2, 12);
  // All three lines have to be placed, so the last column takes two of them, 24 pt, although the
  // column height is 12.
  EXPECT_EQ(lines_per_frame(r), (std::vector<std::size_t>{1, 2}));
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_EQ(r.diagnostics[0].code, "COLUMN_WIDOW_ORPHAN_RELAXED");
  EXPECT_EQ(r.diagnostics[0].message,
            "Page 3: relaxed widow/orphan rule to improve column balance");
}

TEST(ColumnFill, KeepWithNextCostsABreakAfterTheParagraph) {
  auto items = paragraphs({2, 2});
  const auto sums = column_height_prefix_sums(items);
  // The 100000 passed here is the column height in thousandths of a point, ample for all four
  // lines. It is not the keep-with-next penalty of the same size mentioned below.
  auto plan = split_lines_into_columns(items, 4, sums, 2, 100000, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->breaks, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(plan->penalty, 0);
  // Marks both lines of the first paragraph, which makes the break at 2, free until now, the
  // expensive one.
  for (auto& item : items) item.keep_with_next = item.paragraph_position == 0;
  plan = split_lines_into_columns(items, 4, sums, 2, 100000, true);
  ASSERT_TRUE(plan);
  // Breaking inside either paragraph (relaxed, 8000) beats 100000.
  EXPECT_NE(plan->breaks[1], 2u);
}

TEST(ColumnFill, SequentialAndSingleLineFills) {
  const ColumnFillResult seq =
      fill(paragraphs({1, 1, 1}), 2, 200, core::ColumnDistribution::Sequential);
  // Sequential filling does not even out: 36 pt fit in the first column of 200, so the second is
  // never opened.
  EXPECT_EQ(lines_per_frame(seq), (std::vector<std::size_t>{3}));
  EXPECT_EQ(seq.columns_used, 1u);

  const ColumnFillResult one = fill(paragraphs({1}), 2, 200);
  EXPECT_EQ(lines_per_frame(one), (std::vector<std::size_t>{1}));
  EXPECT_EQ(one.frames[0].frame_id, "frame_3_b0_col_0");
  // One line cannot be balanced, so the empty second column must not raise the delta warning.
  EXPECT_TRUE(one.diagnostics.empty());
}

TEST(ColumnFill, LinesFittingColumns) {
  const auto items = paragraphs({4, 4, 4});
  const auto sums = column_height_prefix_sums(items);
  // Each column of 48000 holds four lines of 12000.
  EXPECT_EQ(lines_fitting_columns(items, sums, 2, 48000), 8u);
  EXPECT_EQ(lines_fitting_columns(items, sums, 3, 48000), 12u);
  EXPECT_EQ(lines_fitting_columns(items, sums, 2, 1000), 1u);  // first line always
  EXPECT_EQ(lines_fitting_columns(items, sums, 0, 48000), 1u);
  EXPECT_EQ(lines_fitting_columns({}, column_height_prefix_sums({}), 2, 48000), 0u);

  auto forced = items;
  // Item 4 is the first line of the second paragraph. Its forced break ends the count at 4
  // although each column has room for 40 lines.
  forced[4].page_break_mode = core::PageBreakMode::Page;
  EXPECT_EQ(lines_fitting_columns(forced, column_height_prefix_sums(forced), 3, 480000), 4u);

  // Keeping lines together moves the last column's end to the paragraph start.
  auto kept = items;
  for (auto& item : kept) item.keep_lines_together = item.paragraph_position == 1;
  EXPECT_EQ(lines_fitting_columns(items, sums, 2, 36000), 6u);
  EXPECT_EQ(lines_fitting_columns(kept, column_height_prefix_sums(kept), 2, 36000), 4u);
  EXPECT_EQ(lines_fitting_columns(kept, column_height_prefix_sums(kept), 1, 72000), 4u);
}

TEST(ColumnFill, SpreadCountsEmptyColumnsOnlyWhenItemsAreEnough) {
  const auto items = paragraphs({1, 1, 1});
  const auto sums = column_height_prefix_sums(items);
  const std::vector<std::size_t> breaks = {0, 3, 3};
  // Three items could fill both columns, so the empty one counts as height 0. Below, one item
  // cannot fill three columns and the empty ones are ignored.
  EXPECT_EQ(column_bottom_spread(sums, breaks, 3, 2), 36000);
  const std::vector<std::size_t> few = {0, 1, 1, 1};
  EXPECT_EQ(column_bottom_spread(sums, few, 1, 3), 0);
}

TEST(ColumnFlowItems, HeightsSpacingAndAttachmentLines) {
  LaidOutParagraph p;
  p.lines.resize(3);
  p.lines[0].height = 0.4f;
  p.lines[1].height = 12;
  p.lines[2].height = 12;
  p.space_before_pt = 2.5f;
  p.space_after_pt = 4;
  p.image.emplace().asset_path = "a.png";
  p.ornament.emplace().ornament_id = "o";
  p.page_break_mode = core::PageBreakMode::OddPage;
  const std::vector<LaidOutParagraph> list = {p};
  const auto items = column_flow_items(list);
  ASSERT_EQ(items.size(), 3u);
  // 0.4 pt would be 400; heights are raised to at least 1000, one point.
  EXPECT_EQ(items[0].height_milli_pt, 1000);
  // Space before goes only to the first line and space after only to the last, so a split
  // paragraph does not repeat them.
  EXPECT_EQ(items[0].space_before_milli_pt, 2500);
  EXPECT_EQ(items[1].space_before_milli_pt, 0);
  EXPECT_EQ(items[2].space_after_milli_pt, 4000);
  EXPECT_EQ(items[0].orphan_control, 1u);
  EXPECT_EQ(items[0].page_break_mode, core::PageBreakMode::OddPage);
  // If later lines carried the break mode too, each would force a new page inside its own
  // paragraph.
  EXPECT_EQ(items[1].page_break_mode, core::PageBreakMode::Auto);
  // An after-paragraph ornament takes the last line, the image the one before.
  EXPECT_TRUE(items[1].image && !items[2].image);
  EXPECT_TRUE(items[2].ornament && !items[1].ornament);
}

}  // namespace
}  // namespace vmr::typeset
