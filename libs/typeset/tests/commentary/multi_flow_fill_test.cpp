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

TEST_F(MultiFlowFill, CommentaryWaitsForAndFacesItsMainParagraph) {
  add_lines(state_.flow_lines["rashi"], kRashi, 2, 15);
  // Its main paragraph is on no page yet: nothing is placed.
  auto frame = fill("rashi", 200);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->lines.empty());
  EXPECT_EQ(cursor("rashi"), 0u);
  EXPECT_FALSE(page_.page_progress);

  // Its main paragraph starts 120 pt down: so does the commentary.
  state_.placed_main_paragraphs.insert(kMainA);
  page_.main_paragraph_tops[kMainA] = 120;
  frame = fill("rashi", 200);
  ASSERT_EQ(frame->lines.size(), 2u);
  EXPECT_FLOAT_EQ(frame->lines[0].baseline_y, 135);

  // With 50 pt of room beyond the text still due, it starts 50 pt down.
  state_.flow_cursors.clear();
  frame = fill("rashi", 80);
  EXPECT_FLOAT_EQ(frame->lines[0].baseline_y, 65);
  EXPECT_TRUE(page_.page_progress);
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
