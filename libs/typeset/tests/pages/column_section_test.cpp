/*
 * Tests the pagination of a whole multi-column section, from paragraphs with ready-made lines to
 * finished pages. The fixture prepares real paragraphs through the engine but replaces their lines
 * with plain 12 pt ones, so expected positions follow from simple sums and not from font metrics.
 * Tests adjust section 1 of the document or the run, call paginate, and check frames, rules,
 * footnote bands and blank pages against the page's content area.
 */
#include "pages/column_section.hpp"

#include <gtest/gtest.h>

#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

// Owns everything that the paragraph items point to, because ParagraphLines holds only a raw
// pointer to its prepared paragraph. Build items with paragraphs(), then pass them to paginate()
// within the same test.
class ColumnSection : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = new_typeset_engine(PageSetup{});
    core::ParagraphStyle body = core::default_body_style();
    body.id = "body";
    // With no paragraph spacing and with orphan and widow control at 1, column heights are exact
    // multiples of 12 and a break is allowed after any line.
    body.space_before_pt = 0;
    body.space_after_pt = 0;
    body.orphan_control = 1;
    body.widow_control = 1;
    core::ParagraphStyle wide = body;
    wide.id = "wide";
    wide.column_span = core::ColumnSpan::SpanAllColumns;
    document_.paragraph_styles = {body, wide};
    // The tests run on section 1, so section 0 is there only to make that index valid.
    document_.sections.resize(2);
    for (auto& s : document_.sections) s.column_count = 2;
    // Page 1 of a right-to-left book: its inside margin is on the right.
    area_ = page_content_area(engine_->page_setup(), true);
  }

  // `count` paragraphs of `lines` 12 pt lines in the style.
  std::vector<ParagraphLines> paragraphs(std::size_t count, std::size_t lines,
                                         const char* style = "body") {
    std::vector<ParagraphLines> out;
    for (std::size_t k = 0; k < count; ++k) {
      auto p = std::make_unique<core::ParagraphNode>();
      // nodes_ keeps growing over calls, so ids stay unique when a test joins several lists.
      p->id = core::Ulid{0, nodes_.size() + 1};
      p->style_id = style;
      ParagraphLines item;
      // Held by pointer so that the address stored in the item stays valid when prepared_ grows.
      // The node is likewise on the heap, and moving its unique_ptr into nodes_ below does not
      // move the node itself.
      prepared_.push_back(std::make_unique<PreparedParagraph>(
          prepare_paragraph(engine_->font_store(), document_, *p)));
      item.prepared = prepared_.back().get();
      item.section_index = 1;
      // Starts again at 0 on each call, so a test that joins lists has to renumber them.
      item.paragraph_index = k;
      item.flow_id = "main";
      item.lines.resize(lines);
      for (LineLayout& line : item.lines) {
        line.height = 12;
        line.text = "x";
        line.paragraph_id = p->id;
      }
      nodes_.push_back(std::move(p));
      out.push_back(std::move(item));
    }
    return out;
  }

  // Fixes the section to 1 and turns a column count of 1 into 2, so a single-column run cannot be
  // tested through this helper.
  std::vector<PageLayout> paginate(std::vector<ParagraphLines> list, ColumnSectionRun run = {}) {
    run.section_index = 1;
    if (run.column_count == 1) run.column_count = 2;
    return paginate_column_section(*engine_, document_, std::move(list), std::move(run));
  }

  // Members are destroyed in reverse order: the prepared paragraphs go before the nodes, document
  // and engine they were made from.
  std::unique_ptr<TypesetEngine> engine_;
  core::DocumentRoot document_;
  std::vector<std::unique_ptr<core::ParagraphNode>> nodes_;
  std::vector<std::unique_ptr<PreparedParagraph>> prepared_;
  Rect area_;
};

TEST_F(ColumnSection, ColumnsRightToLeftAndBalanced) {
  const auto pages = paginate(paragraphs(10, 1));
  ASSERT_EQ(pages.size(), 1u);
  const auto& frames = pages[0].frames;
  ASSERT_EQ(frames.size(), 2u);
  // Two columns share the area's width less a 12 pt gutter.
  const float width = (area_.width - 12) / 2;
  EXPECT_NEAR(frames[0].rect.x, area_.x + area_.width - width, 0.01);  // column 0 rightmost
  EXPECT_NEAR(frames[1].rect.x, area_.x, 0.01);
  EXPECT_EQ(frames[0].lines.size(), 5u);
  EXPECT_EQ(frames[0].frame_id, "frame_1_b0_col_0");
  EXPECT_TRUE(pages[0].diagnostics.empty());
  EXPECT_TRUE(pages[0].column_rules.empty());
}

TEST_F(ColumnSection, ColumnRulesAtTheMiddleOfEachGutter) {
  document_.sections[1].draw_column_rule = true;
  auto pages = paginate(paragraphs(10, 1));
  ASSERT_EQ(pages[0].column_rules.size(), 1u);
  const ColumnRule rule = pages[0].column_rules[0];
  const float width = (area_.width - 12) / 2;
  // An x position, then the top, with the bottom in element 3. The 6 is half the gutter, and the
  // rule ends at 60, below the fifth line, not at the foot of the page.
  EXPECT_NEAR(rule[0], area_.x + width + 6, 0.01);
  EXPECT_FLOAT_EQ(rule[1], area_.y);
  EXPECT_FLOAT_EQ(rule[3], area_.y + 60);
  // A run that used one column draws none.
  pages = paginate(paragraphs(1, 1));
  EXPECT_TRUE(pages[0].column_rules.empty());
}

TEST_F(ColumnSection, FootnoteBandIsTheLastFrame) {
  ColumnSectionRun run;
  run.footnote_flow_id = "notes";
  // The frame ids below take their page number from here.
  run.first_page = 7;
  for (int i = 0; i < 5; ++i) {
    LineLayout line;
    line.height = 20;
    line.paragraph_id = core::Ulid{9, static_cast<std::uint64_t>(i)};
    run.footnote_lines.push_back(line);
  }
  const auto pages = paginate(paragraphs(4, 1), std::move(run));
  ASSERT_EQ(pages.size(), 1u);
  const FrameLayout& band = pages[0].frames.back();
  EXPECT_EQ(band.frame_id, "frame_7_footnote_notes");
  EXPECT_EQ(band.lines.size(), 5u);
  // Five lines of 20 pt. The band is only as high as its notes and sits on the bottom edge of the
  // content area.
  EXPECT_FLOAT_EQ(band.rect.height, 100);
  EXPECT_FLOAT_EQ(band.rect.y, area_.y + area_.height - 100);
}

TEST_F(ColumnSection, BandsTakeAtMostTheirShareAndTheBodyKeepsItsLimit) {
  // 300 pt of notes on a page: the band is capped at 0.4 of the height,
  // and a long body then stops above it.
  ColumnSectionRun run;
  // Thirty lines of 30 pt, 900 pt of notes in all.
  for (int i = 0; i < 30; ++i) {
    LineLayout line;
    line.height = 30;
    run.footnote_lines.push_back(line);
  }
  const auto pages = paginate(paragraphs(200, 1), std::move(run));
  ASSERT_GE(pages.size(), 2u);
  const FrameLayout& band = pages[0].frames.back();
  EXPECT_LE(band.rect.height, 0.4f * area_.height + 0.01f);
  // The body also keeps a 6 pt gap above the band.
  const float body_bottom = area_.y + area_.height - band.rect.height - 6;
  for (const FrameLayout& f : pages[0].frames) {
    // The band lies below the limit by design, so only body frames are measured.
    if (f.frame_id == band.frame_id) continue;
    EXPECT_LE(f.rect.y + f.rect.height, body_bottom + 0.01f);
  }
}

TEST_F(ColumnSection, PageBreakModesMakeBlankPages) {
  struct Case {
    core::PageBreakMode mode;
    bool start_on_odd;
    std::size_t first_page;
    std::vector<bool> blanks;
  };
  // Page 5 is odd, so an even-page section leaves 5 blank and starts on 6. An odd-page section
  // does the same from 6 to 7, and needs no blank page when it already starts on 7.
  const Case cases[] = {
      {core::PageBreakMode::EvenPage, false, 5, {true, false}},
      {core::PageBreakMode::Auto, true, 5, {false}},
      {core::PageBreakMode::OddPage, false, 6, {true, false}},
      {core::PageBreakMode::OddPage, false, 7, {false}},
  };
  for (const Case& c : cases) {
    // Both fields are set on every pass, since the document is shared and a value from the case
    // before would otherwise remain.
    document_.sections[1].page_break_mode = c.mode;
    document_.sections[1].start_on_odd_page = c.start_on_odd;
    ColumnSectionRun run;
    run.first_page = c.first_page;
    const auto pages = paginate(paragraphs(1, 1), std::move(run));
    std::vector<bool> blanks;
    for (const PageLayout& p : pages) blanks.push_back(p.is_blank);
    EXPECT_EQ(blanks, c.blanks) << int(c.mode) << " " << c.first_page;
  }
}

TEST_F(ColumnSection, SpanningParagraphBetweenColumnRuns) {
  auto list = paragraphs(4, 1);
  auto wide = paragraphs(1, 1, "wide");
  auto after = paragraphs(4, 1);
  list.push_back(std::move(wide[0]));
  for (auto& p : after) list.push_back(std::move(p));
  // The three lists each count from 0; the joined list needs indexes that run on without repeats.
  for (std::size_t k = 0; k < list.size(); ++k) list[k].paragraph_index = k;
  const auto pages = paginate(std::move(list));
  ASSERT_EQ(pages.size(), 1u);
  const auto& frames = pages[0].frames;
  // Two columns, the spanning paragraph, then two columns again. The b number in the frame ids
  // counts these bands down the page.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[2].frame_id, "frame_1_b1_col_0");
  EXPECT_FLOAT_EQ(frames[2].rect.width, area_.width);
  // Four lines balance to two per column, so the first band is 24 pt high. The spanning line adds
  // 12, which puts the next band at 36.
  EXPECT_FLOAT_EQ(frames[2].rect.y, area_.y + 24);
  EXPECT_FLOAT_EQ(frames[3].rect.y, area_.y + 36);
  EXPECT_EQ(frames[3].frame_id, "frame_1_b2_col_0");
}

TEST_F(ColumnSection, EmptySectionHasNoPagesAndFlatPagesEnd) {
  EXPECT_TRUE(paginate({}).empty());
  PageSetup flat;
  // Leaves a content height of zero, so no line fits by its height.
  flat.page_height_pt = flat.margin_top_pt + flat.margin_bottom_pt;
  // Replaced before paragraphs() is called, so the new items are prepared with this engine. area_
  // still describes the old setup and must not be used from here on.
  engine_ = new_typeset_engine(flat);
  // Each page still takes the first line of each of its two columns.
  const auto pages = paginate(paragraphs(3, 1));
  // Two lines go on the first page and the third on the second, so the pagination advances even
  // with no room.
  EXPECT_EQ(pages.size(), 2u);
  // Footnote lines without height cannot be placed: the pagination ends.
  ColumnSectionRun run;
  run.footnote_lines.resize(3);
  // The call returning at all is the main point: a loop that kept retrying these notes would hang
  // here instead of failing the check.
  EXPECT_LE(paginate({}, std::move(run)).size(), 1u);
}

}  // namespace
}  // namespace vmr::typeset
