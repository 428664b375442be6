/*
 * Checks how a section's flows and a chosen layout kind turn into a page template: which frames
 * appear and in what order, how the column proportions come out, and which error is returned for
 * bad input. Small builders make flows and sections, a wrapper fixes the page size, and the tests
 * compare frame flow ids, proportions and slots. The result is either a template or an error, so
 * success is asserted before a template is read. The last test covers the flow name ordering and
 * band filtering helpers directly.
 */
#include "vmr/typeset/commentary/page_template.hpp"

#include <gtest/gtest.h>

#include "paragraph_fixture.hpp"

namespace vmr::typeset {
namespace {

using testing::paragraph;

using core::FlowType;

// With empty set, the flow keeps its id and type but has no paragraphs, which lets a test tell a
// declared flow from one with content.
core::Flow flow(std::string id, FlowType type, bool empty = false,
                std::optional<float> ratio = std::nullopt,
                std::optional<std::string> role = std::nullopt) {
  core::Flow f;
  f.id = std::move(id);
  f.flow_type = type;
  f.width_ratio = ratio;
  f.placement_role = std::move(role);
  if (!empty) f.paragraphs.push_back(paragraph("א"));
  return f;
}

core::SectionNode section_of(std::vector<core::Flow> flows) {
  core::SectionNode s;
  s.name = "daf";
  s.flows = std::move(flows);
  return s;
}

// A4 with 56.69 pt on each side.
std::expected<PageTemplate, TemplateError> synthesize(const core::SectionNode& s,
                                                      const LayoutKind& kind) {
  // The last two arguments are margin totals for both sides, 2 × 56.69 = 113.38, leaving a content
  // area of 481.90 by 728.51 pt.
  return synthesize_page_template(s, kind, 595.28f, 841.89f, 113.38f, 113.38f);
}

// Keeps frame order, so comparing the result checks sequence as well as membership.
std::vector<std::string> frame_flows(const PageTemplate& t) {
  std::vector<std::string> out;
  for (const auto& f : t.frames) out.push_back(f.flow_id);
  return out;
}

TEST(PageTemplate, CommentaryPage) {
  const auto s =
      section_of({flow("gemara", FlowType::Main), flow("rashi", FlowType::CommentA),
                  flow("tosafot", FlowType::CommentB), flow("notes", FlowType::Footnote)});
  auto t =
      synthesize(s, TzuratHaDafLayout{"gemara", std::nullopt, std::nullopt, std::nullopt, true});
  // Stops the test before *t is read, since dereferencing an expected that holds an error is
  // undefined. The streamed index is evaluated only on failure, when error() is valid.
  ASSERT_TRUE(t) << t.error().index();
  EXPECT_EQ(frame_flows(*t), (std::vector<std::string>{"gemara", "rashi", "tosafot", "notes"}));
  // Four frames but three proportions: the bottom band takes no share of the column width, and 0.4
  // + 0.28 + 0.32 = 1.
  ASSERT_EQ(t->proportions.size(), 3u);
  EXPECT_FLOAT_EQ(t->proportions[0], 0.4f);
  EXPECT_FLOAT_EQ(t->proportions[1], 0.28f);
  EXPECT_FLOAT_EQ(t->proportions[2], 0.32f);
  EXPECT_EQ(t->frames[0].slot, 1);
  EXPECT_EQ(t->frames[1].role.kind, FrameRoleKind::InnerSpine);
  EXPECT_EQ(t->frames[2].slot, 3);
  EXPECT_EQ(t->frames[3].role.kind, FrameRoleKind::BottomBand);
  EXPECT_EQ(t->frames[3].slot, 4);
  // No expansion flow was named in the layout, yet the outer commentary is chosen for it.
  EXPECT_EQ(t->expansion_flow_id, "tosafot");
  EXPECT_EQ(t->footnote_flow_id, "notes");

  // An inner commentary repeating the main flow: the outer keeps slot 3.
  auto no_inner =
      synthesize(s, TzuratHaDafLayout{"gemara", "gemara", "tosafot", std::nullopt, false});
  ASSERT_TRUE(no_inner);
  ASSERT_EQ(no_inner->frames.size(), 2u);
  EXPECT_EQ(no_inner->frames[1].slot, 3);
  // Without the inner 0.28, the remaining shares are rescaled by 0.4 + 0.32 = 0.72, giving about
  // 0.556 and 0.444, so they still sum to 1.
  EXPECT_FLOAT_EQ(no_inner->proportions[0], 0.4f / 0.72f);
  EXPECT_FLOAT_EQ(no_inner->proportions[1], 0.32f / 0.72f);

  // The section has no footnote flow, but the layout's final true still yields a frame with the id
  // "notes".
  auto plain =
      synthesize(section_of({flow("gemara", FlowType::Main), flow("rashi", FlowType::CommentA)}),
                 TzuratHaDafLayout{"gemara", std::nullopt, std::nullopt, std::nullopt, true});
  ASSERT_TRUE(plain);
  EXPECT_EQ(frame_flows(*plain), (std::vector<std::string>{"gemara", "rashi", "notes"}));
  EXPECT_EQ(plain->footnote_flow_id, "notes");

  // A flow named explicitly must exist in the section; the error carries both the missing id and
  // the part it was meant to play.
  EXPECT_EQ(
      synthesize(s, TzuratHaDafLayout{"gemara", std::nullopt, std::nullopt, "ran", false}).error(),
      TemplateError(MissingTemplateFlow{"ran", "expansion"}));
}

TEST(PageTemplate, OtherKinds) {
  const auto two = section_of({flow("a", FlowType::Main), flow("b", FlowType::Main)});
  // Two ids for four columns: the rest get generated ids numbered by column position from one, and
  // the width is split evenly.
  auto four = synthesize(two, ParallelColumnsLayout{{"a", "b"}, std::nullopt, 4});
  ASSERT_TRUE(four);
  EXPECT_EQ(frame_flows(*four), (std::vector<std::string>{"a", "b", "column_3", "column_4"}));
  for (float p : four->proportions) EXPECT_FLOAT_EQ(p, 0.25f);

  // One weight for three columns. The expected values fit each missing weight counting as 1/3: the
  // total is 5/3, so 1 becomes 0.6 and 1/3 becomes 0.2.
  auto weighted = synthesize(two, ParallelColumnsLayout{{}, std::vector<float>{1.0f}, 3});
  ASSERT_TRUE(weighted);
  EXPECT_FLOAT_EQ(weighted->proportions[0], 0.6f);
  EXPECT_FLOAT_EQ(weighted->proportions[2], 0.2f);
  // A column count of zero still produces one frame.
  auto zero = synthesize(two, ParallelColumnsLayout{{}, std::nullopt, 0});
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->frames.size(), 1u);

  // The requested id is not in the section, so the main flow is used instead; fn2 has no
  // paragraphs and gets no frame.
  auto single = synthesize(section_of({flow("main", FlowType::Main), flow("fn", FlowType::Footnote),
                                       flow("fn2", FlowType::Footnote, true)}),
                           SingleFlowLayout{"missing"});
  ASSERT_TRUE(single);
  EXPECT_EQ(frame_flows(*single), (std::vector<std::string>{"main", "fn"}));
  EXPECT_EQ(single->footnote_flow_id, "fn");
  EXPECT_EQ(single->proportions, std::vector<float>{1.0f});
  auto bare = synthesize(section_of({}), SingleFlowLayout{"x"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(frame_flows(*bare), std::vector<std::string>{"main"});

  // The layout mentions "notes" twice, but it must yield a single frame, because duplicate frame
  // flows are an error.
  auto band =
      synthesize(section_of({flow("main", FlowType::Main), flow("notes", FlowType::Footnote)}),
                 FootnoteBandLayout{"main", "notes", {"notes"}});
  ASSERT_TRUE(band);
  EXPECT_EQ(frame_flows(*band), (std::vector<std::string>{"main", "notes"}));
  EXPECT_EQ(band->proportions, std::vector<float>{1.0f});
}

TEST(PageTemplate, ValidationErrors) {
  EXPECT_EQ(synthesize(section_of({}), CustomConstraintsLayout{}).error(),
            TemplateError(EmptyTemplate{}));
  EXPECT_EQ(synthesize(section_of({flow("a", FlowType::Main), flow("a", FlowType::Main)}),
                       CustomConstraintsLayout{})
                .error(),
            TemplateError(DuplicateFrameFlow{"a"}));
  // Only the first ratio is zero, so the sum stays positive and the error points at the index.
  EXPECT_EQ(
      synthesize(section_of({flow("a", FlowType::Main, false, 0.0f), flow("b", FlowType::Main)}),
                 CustomConstraintsLayout{})
          .error(),
      TemplateError(InvalidProportions{"Proportion at index 0 is invalid (0)"}));
  // With both ratios zero, the sum error is reported rather than the one for index 0.
  EXPECT_EQ(synthesize(section_of({flow("a", FlowType::Main, false, 0.0f),
                                   flow("b", FlowType::Main, false, 0.0f)}),
                       CustomConstraintsLayout{})
                .error(),
            TemplateError(InvalidProportions{
                "Sum of proportions (0.000) must be strictly positive and finite"}));
  const auto s = section_of({flow("a", FlowType::Main)});
  // 400 − 250 leaves a width of 150, which is accepted; below, 400 − 450 gives −50 while the
  // height stays 600 − 100 = 500.
  EXPECT_TRUE(synthesize_page_template(s, SingleFlowLayout{"a"}, 400, 600, 250, 100));
  EXPECT_EQ(synthesize_page_template(s, SingleFlowLayout{"a"}, 400, 600, 450, 100).error(),
            TemplateError(InvalidContentArea{-50, 500}));
}

TEST(PageTemplate, FlowNameHelpers) {
  // Lower keys sort first: the flow itself, its own expansion, another flow, then another flow's
  // expansion.
  EXPECT_EQ(flow_name_sort_key("rashi", "rashi"), 0u);
  EXPECT_EQ(flow_name_sort_key("rashi", "rashi_expansion"), 1u);
  EXPECT_EQ(flow_name_sort_key("rashi", "tosafot"), 2u);
  EXPECT_EQ(flow_name_sort_key("rashi", "tosafot_expansion"), 3u);

  const auto s = section_of({flow("main", FlowType::Main), flow("notes", FlowType::Footnote),
                             flow("side", FlowType::Main, false, std::nullopt, "bottom_band")});
  // "notes" is dropped for its footnote type and "side" for its bottom_band role despite being a
  // main flow. An id unknown to the section passes through.
  const std::vector<std::string> ids{"main", "notes", "side", "elsewhere"};
  NonBandFlows filter(ids, s);
  std::vector<std::string> kept;
  while (auto id = filter.next()) kept.push_back(*id);
  EXPECT_EQ(kept, (std::vector<std::string>{"main", "elsewhere"}));
}

}  // namespace
}  // namespace vmr::typeset
