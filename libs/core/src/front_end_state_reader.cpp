#include "vmr/core/front_end_state_reader.hpp"

#include <fmt/format.h>

#include <map>

#include "vmr/json/record_reader.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/scalar_readers.hpp"

namespace vmr::core {
namespace {

using json::read_failure;
using json::ReadResult;
using json::ReadStatus;

// The model's records inside the state (span formats, apparatus settings,
// GREP rules, anchor maps) are read by the document's own record readers.
// Until those exist, an empty list, or null for an optional record, is all
// that reads; anything else is refused by name rather than read wrongly.
constexpr std::string_view kTextSpan = "struct TextSpan";
constexpr std::string_view kApparatus = "struct FootnoteApparatusConfig";
constexpr std::string_view kGrepRule = "struct GrepRule";
constexpr std::string_view kAnchorMap = "struct MultiFlowAnchorMap";

std::string unsupported(std::string_view name) {
  return fmt::format("{} cannot be read here yet", name);
}

template <class T, const std::string_view& Name>
struct EmptyListOnly {
  using Value = std::vector<T>;
  template <class S>
  static ReadResult<Value> read(S& src) {
    auto st = json::read_elements(
        src, "a sequence", [](auto&) -> ReadStatus { return read_failure(unsupported(Name)); });
    if (!st) return read_failure(st.error());
    return Value{};
  }
  static void write(json::Writer& w, const Value&) {
    w.begin_array();
    w.end_array();
  }
};

template <class T, const std::string_view& Name>
struct NullOnly {
  using Value = T;
  template <class S>
  static ReadResult<Value> read(S&) {
    return read_failure(unsupported(Name));
  }
  static void write(json::Writer& w, const Value&) { w.null_value(); }
};

const json::RecordDescriptor<RawStoryPara>& story_para_descriptor() {
  static const json::RecordDescriptor<RawStoryPara> d(
      "struct RawStoryPara",
      {json::optional<&RawStoryPara::id>("id"), json::optional<&RawStoryPara::style_id>("styleId"),
       json::defaulted<&RawStoryPara::text>("text"),
       json::defaulted<&RawStoryPara::spans, EmptyListOnly<TextSpan, kTextSpan>>("spans")});
  return d;
}
using StoryParaReader = json::RecordOf<RawStoryPara, &story_para_descriptor>;
using StoryMap = std::map<std::string, std::vector<RawStoryPara>>;
using StoriesReader = json::Map<StoryMap, json::TextKey, json::List<StoryParaReader>>;

// The record as read: the stories in a map, in key order.
struct StateRecord {
  std::optional<std::string> title;
  std::optional<std::string> template_type;
  StoryMap flows;
  std::optional<nlohmann::json> settings;
  std::optional<MultiFlowAnchorMap> multi_flow_anchors;
  std::optional<MultiFlowAnchorMap> anchors;
  std::vector<FootnoteApparatusConfig> footnote_apparatuses;
  std::vector<GrepRule> grep_rules;
};

using AnchorMapReader = json::Optional<NullOnly<MultiFlowAnchorMap, kAnchorMap>>;

const json::RecordDescriptor<StateRecord>& state_descriptor() {
  static const json::RecordDescriptor<StateRecord> d(
      "struct RawMultiFlowState",
      {json::optional<&StateRecord::title>("title"),
       json::optional<&StateRecord::template_type>("templateType"),
       json::defaulted<&StateRecord::flows, StoriesReader>("flows"),
       json::defaulted<&StateRecord::settings>("settings"),
       json::defaulted<&StateRecord::multi_flow_anchors, AnchorMapReader>("multiFlowAnchors"),
       json::defaulted<&StateRecord::anchors, AnchorMapReader>("anchors"),
       json::defaulted<&StateRecord::footnote_apparatuses,
                       EmptyListOnly<FootnoteApparatusConfig, kApparatus>>("footnoteApparatuses"),
       json::defaulted<&StateRecord::grep_rules, EmptyListOnly<GrepRule, kGrepRule>>("grepRules")});
  return d;
}
using StateReader = json::RecordOf<StateRecord, &state_descriptor>;

RawMultiFlowState to_state(StateRecord r) {
  RawMultiFlowState s;
  s.title = std::move(r.title);
  s.template_type = std::move(r.template_type);
  s.flows.reserve(r.flows.size());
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
