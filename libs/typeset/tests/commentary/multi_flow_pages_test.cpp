// The page loop's decisions on hand-made flows: which flow ends early on a
// page, which one runs on below it, and a footnote band's settings.
#include <gtest/gtest.h>

#include "commentary/section_flow_state.hpp"

namespace vmr::typeset {
namespace {

FrameTemplate frame(FrameRoleKind role, std::string flow, std::uint8_t slot) {
  FrameTemplate f;
  f.role.kind = role;
  f.flow_id = std::move(flow);
  f.slot = slot;
  return f;
}

// Replaces whatever lines the flow had and sets only their height, which is what the short-flow
// decision adds up: 30 lines make 600 pt.
void set_lines(SectionFlowState& state, const std::string& flow, std::size_t count) {
  std::vector<LineLayout>& lines = state.flow_lines[flow];
  lines.assign(count, LineLayout{});
  for (LineLayout& line : lines) line.height = 20;
}

TEST(MultiFlowPages, ShortFlowsAndTheExpansionFlow) {
  // A4: T = 841.89 - 70.87 - 56.69 - 30 = 684.33, the text area less 30 pt.
  const float limit = short_flow_limit(PageSetup{});
  ASSERT_NEAR(limit, 684.33f, 0.001);
  struct Case {
    const char* name;
    std::size_t gemara, rashi, tosafot;  // lines of 20 pt left
    std::optional<std::string> template_expansion;
    bool expand_main;
    std::optional<std::string> shortened;
    std::string expansion;
  };
  // At 20 pt a line, 34 lines (680 pt) are still under the limit of 684.33 and 35 (700 pt) are
  // over it. The counts of 35 therefore keep the main text from ending, so that the other rules
  // can be seen.
  const Case cases[] = {
      {"main text of 600 pt ends on the page", 30, 40, 50, std::nullopt, true, std::nullopt,
       "tosafot"},
      {"700 pt does not; a commentary of 400 pt does", 35, 20, 50, std::nullopt, false, "rashi",
       "tosafot"},
      {"the template's expansion flow wins", 35, 50, 40, "tosafot", false, std::nullopt, "tosafot"},
      {"most lines left", 35, 50, 40, std::nullopt, false, std::nullopt, "rashi"},
      {"a tie goes to the later frame", 35, 40, 40, std::nullopt, false, std::nullopt, "tosafot"},
  };
  for (const Case& c : cases) {
    // A fresh state has no flow cursors advanced, so every line set below still counts as left to
    // place.
    SectionFlowState state;
    state.page_template.frames = {frame(FrameRoleKind::Main, "gemara", 1),
                                  frame(FrameRoleKind::InnerSpine, "rashi", 2),
                                  frame(FrameRoleKind::OuterMargin, "tosafot", 3)};
    state.page_template.expansion_flow_id = c.template_expansion;
    set_lines(state, "gemara", c.gemara);
    set_lines(state, "rashi", c.rashi);
    set_lines(state, "tosafot", c.tosafot);
    const ShortFlows got = find_short_flows(state, state.page_template.frames, limit);
    EXPECT_EQ(got.expand_main, c.expand_main) << c.name;
    // The main text's height is checked only when the flow is found to end on the page.
    if (c.expand_main) {
      EXPECT_FLOAT_EQ(got.main_text_height, 20.0f * c.gemara) << c.name;
    }
    EXPECT_EQ(got.shortened.has_value(), c.shortened.has_value()) << c.name;
    if (got.shortened && c.shortened) {
      EXPECT_EQ(got.shortened->flow_id, *c.shortened) << c.name;
      // Only one case shortens a commentary, rashi with 20 lines, hence the fixed 20 * 20 = 400.
      EXPECT_FLOAT_EQ(got.shortened->height, 400) << c.name;
    }
    // The "-" stands for no expansion flow, so a missing one fails the comparison with the case's
    // name instead of throwing.
    EXPECT_EQ(got.expansion_flow_id.value_or("-"), c.expansion) << c.name;
  }
}

TEST(MultiFlowPages, FootnoteBandSettings) {
  core::DocumentRoot doc;
  // With no apparatus in the document the settings are defaults, and the flow's own id serves as
  // the apparatus id.
  FootnoteBandSettings s = band_settings(doc, "notes");
  EXPECT_EQ(s.apparatus_id, "notes");
  EXPECT_EQ(s.columns, 1u);
  EXPECT_FLOAT_EQ(s.column_gap_pt, 12);
  EXPECT_FLOAT_EQ(s.max_band_height_ratio, 0.4f);
  EXPECT_FLOAT_EQ(s.min_band_height_pt, 20);
  EXPECT_FLOAT_EQ(s.space_above_pt, 6);
  EXPECT_EQ(s.orphans, 2);
  EXPECT_EQ(s.widows, 2);

  core::FootnoteApparatusConfig apparatus;
  // The id differs from the flow on purpose: the lookup below asks for "notes" and must find this
  // apparatus by its flow_id.
  apparatus.id = "mefaresh";
  apparatus.flow_id = "notes";
  apparatus.columns = 0;
  apparatus.column_gap_pt = 8;
  apparatus.max_band_height_ratio = 0.3f;
  apparatus.space_above_pt = 4;
  doc.footnote_apparatuses = {apparatus};
  s = band_settings(doc, "notes");
  EXPECT_EQ(s.apparatus_id, "mefaresh");
  // A configured column count of 0 is raised to 1, so a band has at least one column to set its
  // notes in.
  EXPECT_EQ(s.columns, 1u);
  EXPECT_FLOAT_EQ(s.column_gap_pt, 8);
  EXPECT_FLOAT_EQ(s.max_band_height_ratio, 0.3f);
  EXPECT_FLOAT_EQ(s.min_band_height_pt, 20);
  EXPECT_FLOAT_EQ(s.space_above_pt, 4);
}

}  // namespace
}  // namespace vmr::typeset
