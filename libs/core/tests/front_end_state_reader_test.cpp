#include "vmr/core/front_end_state_reader.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vmr::core;

std::string read_error(std::string_view text) {
  auto state = read_front_end_state_text(text);
  return state ? std::string("<read>") : state.error().display();
}

std::string with_flows(std::string_view flows) {
  return "{\"flows\": " + std::string(flows) + "}";
}

TEST(FrontEndStateReader, StateRecordForms) {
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
      // Records that only the document's own readers can read are refused, not dropped.
      {R"({"grepRules": [{"id": "r"}]})", "struct GrepRule cannot be read here yet"},
      {R"({"anchors": {}})", "struct MultiFlowAnchorMap cannot be read here yet"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(FrontEndStateReader, StoriesAndTheirParagraphs) {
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
  EXPECT_EQ(state->flows[0], (RawStory{"", {RawStoryPara{}}}));
  EXPECT_EQ(state->flows[1],
            (RawStory{"rashi",
                      {RawStoryPara{"p1", "body", "בראשית", {}}, RawStoryPara{"p2", {}, "", {}},
                       RawStoryPara{"p3", "b", "שלום", {}}}}));
}

TEST(FrontEndStateReader, ReadStateConverts) {
  auto state = read_front_end_state_text(R"({
    "title": "ברכות", "templateType": "prose", "settings": {"pageSize": {"width": 400}},
    "flows": {"gemara": [{"text": "מאימתי"}], "rashi": [{"text": "x"}], "notes": [{"text": "הערה"}]}
  })");
  ASSERT_TRUE(state) << state.error().display();
  const DocumentRoot d = document_from_multi_flow_state(std::move(*state));
  EXPECT_EQ(d.metadata.title, "ברכות");
  EXPECT_EQ(d.metadata.document_settings, nlohmann::json::parse(R"({"pageSize": {"width": 400}})"));
  ASSERT_EQ(d.sections[0].flows.size(), 2u);
  EXPECT_EQ(d.sections[0].flows[0].id, "main");
  EXPECT_EQ(d.sections[0].flows[0].paragraphs.at(0).text, "מאימתי");
  EXPECT_EQ(d.sections[0].flows[1].flow_type, FlowType::Footnote);
}

}  // namespace
