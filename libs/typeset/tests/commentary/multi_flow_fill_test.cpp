// Frame filling on hand-made lines: one flow's lines poured into a frame,
// with the orphan and fit rules, commentaries waiting for and facing their
// main-text paragraphs, and drop caps.
#include <gtest/gtest.h>

#include "commentary/section_flow_state.hpp"
#include "vmr/core/commentary_anchors.hpp"

namespace vmr::typeset {
namespace {

const core::Ulid kMainA{1, 1}, kMainB{1, 2}, kRashi{2, 1};

// `count` lines of one paragraph, `height` each.
void add_lines(std::vector<LineLayout>& lines, core::Ulid id, std::size_t count, float height) {
  for (std::size_t k = 0; k < count; ++k) {
    LineLayout line;
    line.paragraph_id = id;
    line.height = height;
    line.line_index = k;
    lines.push_back(line);
  }
}

class MultiFlowFill : public ::testing::Test {
 protected:
  MultiFlowFill() : engine_(new_typeset_engine(PageSetup{})) {
    state_.primary_flow_id = "main";
    core::insert_anchor_definition(
        state_.anchors,
        core::AnchorDefinition{"x", "main", kMainA, {kMainA, core::OrderKey{"m"}, {}}, {}});
    core::insert_commentary_link(state_.anchors, core::CommentaryLink{"rashi", kRashi, "x", 0});
    state_.paragraph_flows[kMainA] = {"main"};  // the anchor names a main-text paragraph
  }

  std::optional<FrameLayout> fill(const std::string& flow, float height) {
    const FrameRect frame{flow, Rect{0, 0, 100, height}};
    return fill_multi_flow_frame(state_, *engine_, frame, std::span(&frame, 1), page_);
  }

  std::size_t cursor(const std::string& flow) { return state_.flow_cursors[flow]; }

  std::unique_ptr<TypesetEngine> engine_;
  SectionFlowState state_;
  PageFillState page_;
};

TEST_F(MultiFlowFill, OrphanAndFitRules) {
  struct Case {
    const char* name;
    std::size_t first_lines;   // of paragraph A, 15 pt each
    std::size_t second_lines;  // of paragraph B
    std::size_t placed;
  };
  const Case cases[] = {
      // B's first line fits below A, its second does not: B waits whole.
      {"lone opening line", 5, 2, 5},
      // B's third line does not fit: its second goes back with it.
      {"lone closing line", 4, 3, 5},
      // A one-line B that does not fit takes A's last line along.
      {"one-line paragraph", 6, 1, 5},
      // Alone in the frame, a paragraph is placed line by line.
      {"empty frame", 0, 9, 6},
  };
  for (const Case& c : cases) {
    state_.flow_cursors.clear();
    std::vector<LineLayout>& lines = state_.flow_lines["main"];
    lines.clear();
    add_lines(lines, kMainA, c.first_lines, 15);
    add_lines(lines, kMainB, c.second_lines, 15);
    const auto frame = fill("main", c.first_lines == 6 ? 95 : 100);
    ASSERT_TRUE(frame) << c.name;
    EXPECT_EQ(frame->lines.size(), c.placed) << c.name;
    EXPECT_EQ(cursor("main"), c.placed) << c.name;
    EXPECT_FLOAT_EQ(frame->lines.back().baseline_y, 15.0f * static_cast<float>(c.placed));
  }
}

TEST_F(MultiFlowFill, CommentaryWaitsForItsMainParagraph) {
  add_lines(state_.flow_lines["rashi"], kRashi, 2, 15);
  // Its main paragraph is on no page yet: nothing is placed.
  auto frame = fill("rashi", 200);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->lines.empty());
  EXPECT_EQ(cursor("rashi"), 0u);
  EXPECT_FALSE(page_.page_progress);
  state_.placed_main_paragraphs.insert(kMainA);
  frame = fill("rashi", 200);
  EXPECT_EQ(frame->lines.size(), 2u);
  EXPECT_TRUE(page_.page_progress);
}

// Where a comment starts in its column: level with its main paragraph when
// that is at most two of its lines (30 pt) lower than the column's text,
// else directly under the comment before it, so that no hole opens.
TEST_F(MultiFlowFill, CommentsStartSolidOrLevelWithTheirMainParagraph) {
  const core::Ulid before{2, 9};  // an unanchored comment above
  const struct {
    const char* name;
    std::size_t lines_above;  // of the comment before, 15 pt each
    float main_top;           // of the anchored comment's main paragraph
    float frame_height;
    float first_baseline;
  } cases[] = {
      {"main paragraph far down the page", 0, 120, 200, 15},
      {"main paragraph two lines down", 0, 30, 200, 45},
      {"main paragraph at the top of the page", 0, 0, 200, 15},
      {"below a comment, its main paragraph a line lower", 2, 45, 200, 60},
      {"below a comment, its main paragraph far lower", 2, 130, 200, 45},
      // The last on the page: only the room beyond its own lines is given.
      {"last on the page", 0, 25, 50, 35},
  };
  for (const auto& c : cases) {
    state_.flow_cursors.clear();
    state_.placed_main_paragraphs = {kMainA};
    page_.main_paragraph_tops = {{kMainA, c.main_top}};
    std::vector<LineLayout>& lines = state_.flow_lines["rashi"];
    lines.clear();
    add_lines(lines, before, c.lines_above, 15);
    add_lines(lines, kRashi, 2, 15);
    const auto frame = fill("rashi", c.frame_height);
    ASSERT_EQ(frame->lines.size(), c.lines_above + 2) << c.name;
    EXPECT_FLOAT_EQ(frame->lines[c.lines_above].baseline_y, c.first_baseline) << c.name;
  }
}

// The main text keeps pace with a comment that has text pending before it
// (its first two lines 15 pt each, the commentary's frame 200 pt), but
// holds its paragraph back only for the room the comment's openings take.
TEST_F(MultiFlowFill, MainTextKeepsPaceWithoutWaitingAPage) {
  const core::Ulid pending_comment{2, 7}, late{2, 8};
  core::insert_anchor_definition(
      state_.anchors,
      core::AnchorDefinition{"y", "main", kMainB, {kMainB, core::OrderKey{"m"}, {}}, {}});
  core::insert_commentary_link(state_.anchors, core::CommentaryLink{"rashi", late, "y", 1});
  state_.paragraph_flows[kMainB] = {"main"};
  state_.paragraph_flows[late] = {"rashi"};
  const struct {
    const char* name;
    float pending;       // commentary text before the comment
    std::size_t a_lines;  // main lines before paragraph B, 15 pt each
    float main_height;
    std::size_t placed;  // main lines placed
  } cases[] = {
      {"its comment fits after what is pending", 30, 4, 600, 7},
      {"its comment cannot show, but the column is mostly empty", 590, 4, 600, 7},
      {"its comment cannot show, and only its openings' room is left", 590, 4, 90, 4},
      {"nothing pending never holds it", 0, 4, 90, 5},  // B's last line alone would not fit
  };
  for (const auto& c : cases) {
    state_.flow_cursors.clear();
    std::vector<LineLayout>& main = state_.flow_lines["main"];
    main.clear();
    add_lines(main, kMainA, c.a_lines, 15);
    add_lines(main, kMainB, 3, 15);
    std::vector<LineLayout>& rashi = state_.flow_lines["rashi"];
    rashi.clear();
    if (c.pending > 0) add_lines(rashi, pending_comment, 1, c.pending);
    add_lines(rashi, late, 3, 15);
    const FrameRect frames[] = {{"main", Rect{0, 0, 100, c.main_height}},
                                {"rashi", Rect{110, 0, 100, 200}}};
    const auto frame = fill_multi_flow_frame(state_, *engine_, frames[0], frames, page_);
    ASSERT_TRUE(frame) << c.name;
    EXPECT_EQ(frame->lines.size(), c.placed) << c.name;
  }
}

TEST_F(MultiFlowFill, LinesBesideADropCap) {
  std::vector<LineLayout>& lines = state_.flow_lines["main"];
  add_lines(lines, kMainA, 1, 40);
  lines[0].is_drop_cap = true;
  add_lines(lines, kMainA, 2, 13);
  add_lines(lines, kMainB, 1, 13);
  const auto frame = fill("main", 300);
  ASSERT_EQ(frame->lines.size(), 4u);
  EXPECT_FLOAT_EQ(frame->lines[0].baseline_y, 40 * 0.82f);
  EXPECT_FLOAT_EQ(frame->lines[1].baseline_y, 13);
  EXPECT_FLOAT_EQ(frame->lines[2].baseline_y, 26);
  // The next paragraph starts below the initial.
  EXPECT_FLOAT_EQ(frame->lines[3].baseline_y, 53);
  EXPECT_EQ(frame->frame_id, "frame_1_main");
  // An expansion frame that takes nothing gives no frame.
  EXPECT_FALSE(fill("main_expansion", 300));
}

}  // namespace
}  // namespace vmr::typeset
