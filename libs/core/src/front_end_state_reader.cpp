/*
 * Reads the front end's JSON state into a RawMultiFlowState. The text entry point parses a tree
 * and hands it to the tree entry point, which fills a StateRecord by its descriptor and then moves
 * the members into the result. The step in between is there because the stories are read as a map
 * but passed on as a sequence. An error from parsing or reading is returned in place of the state,
 * so there is no partial result.
 */
#include "vmr/core/front_end_state_reader.hpp"

#include <fmt/format.h>

#include <map>

#include "vmr/core/anchors_json.hpp"
#include "vmr/core/apparatus_json.hpp"
#include "vmr/core/grep_rule_json.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/map_reader.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/road.hpp"

namespace vmr::core {

const json::RecordDescriptor<RawStoryPara>& raw_story_para_descriptor() {
  static const json::RecordDescriptor<RawStoryPara> d(
      "struct RawStoryPara",
      {json::optional<&RawStoryPara::id>("id"), json::optional<&RawStoryPara::style_id>("styleId"),
       json::defaulted<&RawStoryPara::text>("text"),
       json::defaulted<&RawStoryPara::spans>("spans")});
  return d;
}

namespace {

using json::read_failure;
using json::ReadResult;
using json::ReadStatus;

// The record as read: the stories in a map, in key order.
struct StateRecord {
  std::optional<std::string> title;
  std::optional<std::string> template_type;
  RawStories flows;
  std::optional<nlohmann::json> settings;
  std::optional<MultiFlowAnchorMap> multi_flow_anchors;
  std::optional<MultiFlowAnchorMap> anchors;
  std::vector<FootnoteApparatusConfig> footnote_apparatuses;
  std::vector<GrepRule> grep_rules;
};

const json::RecordDescriptor<StateRecord>& state_descriptor() {
  // Built on the first call and shared after that. Its label names the public type, not the
  // private record.
  static const json::RecordDescriptor<StateRecord> d(
      "struct RawMultiFlowState",
      {json::optional<&StateRecord::title>("title"),
       json::optional<&StateRecord::template_type>("templateType"),
       json::defaulted<&StateRecord::flows, RawStoriesReader>("flows"),
       json::defaulted<&StateRecord::settings>("settings"),
       json::defaulted<&StateRecord::multi_flow_anchors>("multiFlowAnchors"),
       json::defaulted<&StateRecord::anchors>("anchors"),
       json::defaulted<&StateRecord::footnote_apparatuses>("footnoteApparatuses"),
       json::defaulted<&StateRecord::grep_rules>("grepRules")});
  return d;
}
using StateReader = json::RecordOf<StateRecord, &state_descriptor>;

// Absent members stay absent here; document_from_multi_flow_state picks the default title and
// chooses between the two anchor maps.
RawMultiFlowState to_state(StateRecord r) {
  RawMultiFlowState s;
  s.title = std::move(r.title);
  s.template_type = std::move(r.template_type);
  s.flows.reserve(r.flows.size());
  // The sequence takes the map's key order, and the flows of the document follow it. The name is
  // copied because a map key is const; the paragraphs are moved.
  for (auto& [name, paragraphs] : r.flows) s.flows.emplace_back(name, std::move(paragraphs));
  s.settings = std::move(r.settings);
  s.multi_flow_anchors = std::move(r.multi_flow_anchors);
  s.anchors = std::move(r.anchors);
  s.footnote_apparatuses = std::move(r.footnote_apparatuses);
  s.grep_rules = std::move(r.grep_rules);
  return s;
}

}  // namespace

json::ReadResult<RawMultiFlowState> read_front_end_state(nlohmann::json& tree) {
  auto record = json::read_tree<StateReader>(tree);
  if (!record) return read_failure(std::move(record.error()));
  return to_state(std::move(*record));
}

json::ReadResult<RawMultiFlowState> read_front_end_state_text(std::string_view text) {
  auto tree = json::parse_value_tree(text);
  if (!tree) return read_failure(std::move(tree.error()));
  return read_front_end_state(*tree);
}

}  // namespace vmr::core
