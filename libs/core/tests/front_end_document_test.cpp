/*
 * Checks the conversion of a raw multi-flow state into a DocumentRoot with one section.
 * document_from_multi_flow_state turns the stories into typed flows and gives their paragraphs
 * keys, styles, ids, normalised text and trimmed spans; title, settings, apparatuses, rules and
 * anchors go along. The helpers build states with just the parts a test needs, and shape reduces
 * the result to ids, types and paragraph counts.
 */
#include "vmr/core/front_end_document.hpp"

#include <gtest/gtest.h>

#include "vmr/core/style_resolution.hpp"

namespace {

using namespace vmr::core;

// Takes the text first so that tests can leave out the rest; the record itself starts with id and
// style, so the arguments change places here.
RawStoryPara raw(std::string text, std::optional<std::string> id = std::nullopt,
                 std::optional<std::string> style = std::nullopt,
                 std::vector<TextSpan> spans = {}) {
  return RawStoryPara{std::move(id), std::move(style), std::move(text), std::move(spans)};
}

RawMultiFlowState state_of(std::vector<RawStory> flows,
                           std::optional<std::string> template_type = std::nullopt) {
  RawMultiFlowState s;
  s.flows = std::move(flows);
  s.template_type = std::move(template_type);
  return s;
}

// The defaulted comparison lets whole lists be compared at once, so a wrong order, a missing flow
// and an extra flow all show as a failure.
struct FlowShape {
  std::string id;
  FlowType type;
  std::size_t paragraphs;
  friend bool operator==(const FlowShape&, const FlowShape&) = default;
};
std::vector<FlowShape> shape(const DocumentRoot& d) {
  std::vector<FlowShape> out;
  // Looks at the first section only; at throws if there is none.
  for (const Flow& f : d.sections.at(0).flows)
    out.push_back({f.id, f.flow_type, f.paragraphs.size()});
  return out;
}

TEST(FrontEndDocument, Defaults) {
  const DocumentMetadata m = default_document_metadata();
  EXPECT_EQ(m, (DocumentMetadata{"מסמך חדש", "מחבר", Direction::Rtl, "he", "1.0", std::nullopt}));
  EXPECT_EQ(footnote_apparatus_default_id(), "footnote");
  EXPECT_EQ(FootnoteApparatusConfig{}.id, footnote_apparatus_default_id());
}

TEST(FrontEndDocument, TitleAndTheDocumentAroundTheSection) {
  // Without a title the fallback text differs from the one in default_document_metadata, while the
  // author is the same. The section takes its name from the title too.
  DocumentRoot untitled = document_from_multi_flow_state(RawMultiFlowState{});
  EXPECT_EQ(untitled.metadata.title, "מסמך ללא שם");
  EXPECT_EQ(untitled.sections.at(0).name, "מסמך ללא שם");
  EXPECT_EQ(untitled.metadata.author, "מחבר");
  EXPECT_EQ(untitled.metadata.document_settings, std::nullopt);
  EXPECT_EQ(untitled.paragraph_styles, std::vector<ParagraphStyle>{default_body_style()});
  EXPECT_TRUE(untitled.character_styles.empty());
  EXPECT_EQ(untitled.sections.size(), 1u);
  EXPECT_EQ(untitled.sections[0].page_style, "chapter-first");
  EXPECT_EQ(untitled.sections[0].anchors, MultiFlowAnchorMap{});
  EXPECT_NE(untitled.id, untitled.sections[0].id);
  // Joined so that any one of the three being set fails the check.
  EXPECT_FALSE(untitled.multi_flow_anchors || untitled.outline || untitled.footnote_apparatus);

  RawMultiFlowState titled;
  // An empty title counts as given and is kept; the fallback is for an absent one.
  titled.title = "";
  titled.settings = nlohmann::json::object({{"pageSize", "A4"}});
  FootnoteApparatusConfig apparatus;
  titled.footnote_apparatuses = {apparatus};
  GrepRule rule;
  rule.id = "r";
  titled.grep_rules = {rule};
  // titled is passed without a move because the checks below compare the result with its fields.
  const DocumentRoot d = document_from_multi_flow_state(titled);
  EXPECT_EQ(d.metadata.title, "");
  EXPECT_EQ(d.sections.at(0).name, "");
  EXPECT_EQ(d.metadata.document_settings, titled.settings);
  EXPECT_EQ(d.footnote_apparatuses, titled.footnote_apparatuses);
  EXPECT_EQ(d.grep_rules, titled.grep_rules);
}

TEST(FrontEndDocument, StoryNamesGiveFlows) {
  // Makes a fresh list per call: nine stories of one paragraph each, then footnote with none, so
  // that the empty case is covered too.
  auto stories = [] {
    std::vector<RawStory> s;
    for (const char* name :
         {"", "gemara", "hagahot", "main", "my-notes", "notes", "ramban", "rashi", "tosafot"})
      s.push_back({name, {raw("א")}});
    s.push_back({"footnote", {}});
    return s;
  };
  RawMultiFlowState full = state_of(stories());
  FootnoteApparatusConfig hagahot;
  hagahot.id = "apparatus-2";
  // hagahot becomes a Footnote through flow_id, as the apparatus has a different id.
  hagahot.flow_id = "hagahot";
  full.footnote_apparatuses = {hagahot};
  EXPECT_EQ(shape(document_from_multi_flow_state(full)),
            (std::vector<FlowShape>{{"", FlowType::Main, 1},
                                    {"gemara", FlowType::Main, 1},
                                    {"hagahot", FlowType::Footnote, 1},
                                    {"main", FlowType::Main, 1},
                                    {"my-notes", FlowType::Footnote, 1},
                                    {"notes", FlowType::Footnote, 1},
                                    {"ramban", FlowType::Main, 1},
                                    {"rashi", FlowType::CommentA, 1},
                                    {"tosafot", FlowType::CommentB, 1},
                                    {"footnote", FlowType::Footnote, 0}}));

  // Prose: the main text and the notes that hold paragraphs, nothing else.
  RawMultiFlowState prose = state_of(stories(), "prose");
  // In prose gemara comes out under the id main, so the result holds that id twice. my-notes is
  // dropped although it is a Footnote above, and the empty footnote story is dropped too.
  prose.footnote_apparatuses = full.footnote_apparatuses;
  EXPECT_EQ(shape(document_from_multi_flow_state(prose)),
            (std::vector<FlowShape>{{"main", FlowType::Main, 1},
                                    {"hagahot", FlowType::Footnote, 1},
                                    {"main", FlowType::Main, 1},
                                    {"notes", FlowType::Footnote, 1}}));
  // "Prose" is not prose.
  EXPECT_EQ(document_from_multi_flow_state(state_of(stories(), "Prose")).sections[0].flows.size(),
            10u);

  // With no stories at all, or none that prose keeps, the section still gets one empty main flow.
  const std::vector<FlowShape> lone_main = {{"main", FlowType::Main, 0}};
  EXPECT_EQ(shape(document_from_multi_flow_state(state_of({}))), lone_main);
  EXPECT_EQ(shape(document_from_multi_flow_state(
                state_of({{"rashi", {raw("א")}}, {"notes", {}}}, "prose"))),
            lone_main);
}

TEST(FrontEndDocument, ParagraphsGetKeysStylesAndIds) {
  const std::string lower = "01arz3ndektsv4rrffq69g5fav";
  RawMultiFlowState s = state_of({
      {"main",
       {raw("a", lower), raw("b", "01ARZ3NDEKTSV4RRFFQ69G5FAO", std::string("")),
        raw("c", "01ARZ3NDEKTSV4RRFFQ69G5FA"),
        raw("d", "01ARZ3NDEKTSV4RRFFQ69G5FAV", std::string("quote"))}},
      {"rashi", {raw("e"), raw("f", lower)}},
  });
  const DocumentRoot d = document_from_multi_flow_state(std::move(s));
  const auto& main = d.sections[0].flows[0].paragraphs;
  const auto& rashi = d.sections[0].flows[1].paragraphs;
  std::vector<std::string> keys, styles;
  for (const auto& p : main) {
    keys.push_back(p.index);
    styles.push_back(p.style_id);
  }
  // Keys run per story: main goes from m to p and rashi starts again at m. An absent style becomes
  // default-body, while the empty one of paragraph b is kept as it is.
  EXPECT_EQ(keys, (std::vector<std::string>{"m", "n", "o", "p"}));
  EXPECT_EQ(rashi[0].index, "m");
  EXPECT_EQ(styles, (std::vector<std::string>{"default-body", "", "default-body", "quote"}));
  const Ulid kept = *parse_ulid(lower);
  EXPECT_EQ(main[0].id, kept);
  // 'O' is no ULID letter, 25 characters are too few, and an id used before
  // (the same in upper case, or again in another story) is not taken twice.
  std::vector<Ulid> ids = {kept};
  // Each id is added after its check, so the five new ids are compared with one another as well as
  // with the kept one.
  for (const auto* p : {&main[1], &main[2], &main[3], &rashi[0], &rashi[1]}) {
    EXPECT_EQ(std::count(ids.begin(), ids.end(), p->id), 0) << p->text;
    ids.push_back(p->id);
  }
}

TEST(FrontEndDocument, TextIsNormalisedAndSpansCutToIt) {
  CharacterFormat italic;
  italic.italic = true;
  CharacterFormat bold;
  bold.font_weight = 700;
  // e and a combining acute compose: three characters become two.
  RawMultiFlowState s =
      state_of({{"main",
                 {raw("e\u0301x", std::nullopt, std::nullopt, {{2, 3, bold}, {1, 3, italic}}),
                  raw("\u05D1\u05B8\u05BC", std::nullopt, std::nullopt, {})}}});
  s.flows[0].second[0].text = "éx";
  s.flows[0].second[1].text = "בָּ";
  const DocumentRoot d = document_from_multi_flow_state(std::move(s));
  const auto& p = d.sections[0].flows[0].paragraphs;
  EXPECT_EQ(p[0].text, "éx");
  // The text ends at 2, so italic's 1 to 3 is cut to 1 to 2, and bold's 2 to 3 has nothing left
  // and disappears.
  EXPECT_EQ(p[0].spans, (std::vector<TextSpan>{{1, 2, italic}}));
  EXPECT_EQ(p[1].text, "בָּ");
}

TEST(FrontEndDocument, AnchorMapPrecedence) {
  MultiFlowAnchorMap a, b;
  a.commentary_to_anchor[Ulid{0, 1}] = "a";
  b.commentary_to_anchor[Ulid{0, 2}] = "b";
  RawMultiFlowState both;
  both.multi_flow_anchors = a;
  both.anchors = b;
  // The maps have different keys, so equality with a also rules out a merge of the two; anchors is
  // taken when multi_flow_anchors is absent.
  EXPECT_EQ(document_from_multi_flow_state(both).multi_flow_anchors, a);
  RawMultiFlowState only_anchors;
  only_anchors.anchors = b;
  EXPECT_EQ(document_from_multi_flow_state(only_anchors).multi_flow_anchors, b);
}

}  // namespace
