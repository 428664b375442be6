/*
 * Checks how JSON text becomes the raw state and, in the last two tests, how that state becomes a
 * document. Failures are compared as display text, so the tables also fix which error comes first.
 * In them only broken JSON shows a line and column; errors of type, length or missing field carry
 * no position. The records inside the state are read by their own readers, and their errors come
 * through unchanged.
 */
#include "vmr/core/front_end_state_reader.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vmr::core;

// Folds both outcomes into one string, so a table can mix good and bad input.
std::string read_error(std::string_view text) {
  auto state = read_front_end_state_text(text);
  return state ? std::string("<read>") : state.error().display();
}

std::string with_flows(std::string_view flows) {
  return "{\"flows\": " + std::string(flows) + "}";
}

TEST(FrontEndStateReader, StateRecordForms) {
  // In array form the first two members must be there, even as null, while later ones may be left
  // out: one element fails, two read. Null passes for the title and the anchor maps but not for
  // the lists.
  const struct {
    std::string_view text;
    std::string_view error;  // "<read>" when it reads
  } cases[] = {
      {"{}", "<read>"},
      {R"({"version": 3, "title": null})", "<read>"},
      {"[null, null]", "<read>"},
      {"[]", "invalid length 0, expected struct RawMultiFlowState with 8 elements"},
      {"[null]", "invalid length 1, expected struct RawMultiFlowState with 8 elements"},
      {"[null,null,{},null,null,null,[],[],0]",
       "invalid length 9, expected fewer elements in array"},
      {R"({"footnoteApparatuses": null})", "invalid type: null, expected a sequence"},
      {R"({"grepRules": {}})", "invalid type: map, expected a sequence"},
      {R"({"title": 5})", "invalid type: integer `5`, expected a string"},
      {"5", "invalid type: integer `5`, expected struct RawMultiFlowState"},
      {"null", "invalid type: null, expected struct RawMultiFlowState"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      // The document's records inside the state, read by their own readers.
      {R"({"grepRules": [{"id": "r"}]})", "missing field `name`"},
      {R"({"anchors": {}})", "missing field `anchors`"},
      {R"({"multiFlowAnchors": null, "anchors": null})", "<read>"},
      {R"({"flows": {"main": [{"spans": [{"start": 0, "end": 1}]}]}})", "missing field `format`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(FrontEndStateReader, StoriesAndTheirParagraphs) {
  // With both text and spans null the error is that of spans, because fields are visited in byte
  // order and not as written. A paragraph in array form needs at least its id and style; null does
  // for those two but not for the text.
  const struct {
    std::string_view flows;
    std::string_view error;
  } cases[] = {
      {"{}", "<read>"},
      {R"({"main": []})", "<read>"},
      {"null", "invalid type: null, expected a map"},
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"main": {}})", "invalid type: map, expected a sequence"},
      {R"({"main": null})", "invalid type: null, expected a sequence"},
      {R"({"main": [{"text": null}]})", "invalid type: null, expected a string"},
      {R"({"main": [{"id": 7}]})", "invalid type: integer `7`, expected a string"},
      {R"({"main": [{"spans": null}]})", "invalid type: null, expected a sequence"},
      {R"({"main": [{"text": null, "spans": null}]})", "invalid type: null, expected a sequence"},
      {R"({"main": ["p1"]})", "invalid type: string \"p1\", expected struct RawStoryPara"},
      {R"({"main": [[]]})", "invalid length 0, expected struct RawStoryPara with 4 elements"},
      {R"({"main": [["p1"]]})", "invalid length 1, expected struct RawStoryPara with 4 elements"},
      {R"({"main": [[null, null, null]]})", "invalid type: null, expected a string"},
      {R"({"main": [["p1", "body", "x", [], 5]]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"main": [{}, {"id": 1}]})", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(with_flows(c.flows)), c.error) << c.flows;

  auto state = read_front_end_state_text(with_flows(
      R"({"rashi": [{"id": "p1", "styleId": "body", "text": "בראשית", "spans": []}, ["p2", null], ["p3", "b", "שלום"]],
          "": [{"style_id": "body", "id": null}]})"));
  ASSERT_TRUE(state) << state.error().display();
  ASSERT_EQ(state->flows.size(), 2u);
  // Stories come in key order, so the empty name goes before rashi though it was written second.
  // The key for a style is styleId; style_id is skipped, and the paragraph equals an empty one.
  EXPECT_EQ(state->flows[0], (RawStory{"", {RawStoryPara{}}}));
  // Members left out at the end of an array become empty: p2 gives only an id and a null style.
  EXPECT_EQ(state->flows[1],
            (RawStory{"rashi",
                      {RawStoryPara{"p1", "body", "בראשית", {}}, RawStoryPara{"p2", {}, "", {}},
                       RawStoryPara{"p3", "b", "שלום", {}}}}));
}

TEST(FrontEndStateReader, ReadsTheDocumentsRecordsInside) {
  auto state = read_front_end_state_text(R"({
    "flows": {"main": [{"text": "שלום עולם", "spans": [{"start": 5, "end": 40, "format": {"italic": true}}]}]},
    "multiFlowAnchors": null,
    "anchors": {"anchors": {}, "primary_node_to_anchors": {}, "anchor_to_commentaries": {},
                "commentary_to_anchor": {"01ARZ3NDEKTSV4RRFFQ69G5FAV": "a1"}},
    "footnoteApparatuses": [{"numbering_scheme": "Arabic", "scope": "PerPage", "continuous_numbering": false,
                             "separator_rule_width_pt": 0.5, "space_above_pt": 4, "max_band_height_ratio": 0.3}],
    "grepRules": [{"id": "r", "name": "R", "pattern": "ע\\w+", "format": {"font_weight": 700}, "enabled": false}]
  })");
  ASSERT_TRUE(state) << state.error().display();
  ASSERT_EQ(state->flows.at(0).second.at(0).spans.size(), 1u);
  // The JSON gives no apparatus id, so the default one is filled in.
  EXPECT_EQ(state->footnote_apparatuses.at(0).id, "footnote");
  EXPECT_FALSE(state->grep_rules.at(0).enabled);
  // Moves the state out, so checks on it have to come before this line.
  const DocumentRoot d = document_from_multi_flow_state(std::move(*state));
  CharacterFormat italic;
  italic.italic = true;
  // The span is cut to the text's nine characters.
  EXPECT_EQ(d.sections[0].flows[0].paragraphs[0].spans, (std::vector<TextSpan>{{5, 9, italic}}));
  // A null multiFlowAnchors counts as absent, so the map given under anchors is the one taken.
  ASSERT_TRUE(d.multi_flow_anchors);
  EXPECT_EQ(d.multi_flow_anchors->commentary_to_anchor.size(), 1u);
  EXPECT_EQ(d.grep_rules.at(0).pattern, "ע\\w+");
}

TEST(FrontEndStateReader, ReadStateConverts) {
  auto state = read_front_end_state_text(R"({
    "title": "ברכות", "templateType": "prose", "settings": {"pageSize": {"width": 400}},
    "flows": {"gemara": [{"text": "מאימתי"}], "rashi": [{"text": "x"}], "notes": [{"text": "הערה"}]}
  })");
  ASSERT_TRUE(state) << state.error().display();
  const DocumentRoot d = document_from_multi_flow_state(std::move(*state));
  EXPECT_EQ(d.metadata.title, "ברכות");
  // Compared as JSON values, so spacing in the input text plays no part.
  EXPECT_EQ(d.metadata.document_settings, nlohmann::json::parse(R"({"pageSize": {"width": 400}})"));
  // rashi is left out under the prose template, so gemara, renamed main, and notes remain.
  ASSERT_EQ(d.sections[0].flows.size(), 2u);
  EXPECT_EQ(d.sections[0].flows[0].id, "main");
  EXPECT_EQ(d.sections[0].flows[0].paragraphs.at(0).text, "מאימתי");
  EXPECT_EQ(d.sections[0].flows[1].flow_type, FlowType::Footnote);
}

}  // namespace
