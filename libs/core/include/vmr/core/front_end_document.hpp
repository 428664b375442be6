#pragma once
// The front end's own document form (its editing state: named stories of
// camelCase paragraphs beside settings, anchors, apparatuses and rules), its
// conversion into a document of one section, and the model's defaults.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/core/document.hpp"

namespace vmr::core {

struct RawStoryPara {
  std::optional<std::string> id;  // any text; kept when it reads as a ULID
  std::optional<std::string> style_id;
  std::string text;
  std::vector<TextSpan> spans;
  friend bool operator==(const RawStoryPara&, const RawStoryPara&) = default;
};

// A story name and its paragraphs.
using RawStory = std::pair<std::string, std::vector<RawStoryPara>>;

struct RawMultiFlowState {
  std::optional<std::string> title;
  std::optional<std::string> template_type;
  // The stories in the order the reader met them (the byte order of their
  // names when read from a value tree); the flows keep that order.
  std::vector<RawStory> flows;
  std::optional<nlohmann::json> settings;
  std::optional<MultiFlowAnchorMap> multi_flow_anchors;
  std::optional<MultiFlowAnchorMap> anchors;
  std::vector<FootnoteApparatusConfig> footnote_apparatuses;
  std::vector<GrepRule> grep_rules;
};

// Title "מסמך חדש", author "מחבר", right to left, Hebrew, schema "1.0".
DocumentMetadata default_document_metadata();

// The id of an apparatus read without one.
std::string_view footnote_apparatus_default_id();

// One section named after the title, one flow a story (or, in prose mode,
// only the main text and the notes). Never fails: unknown story names become
// main-text flows, ids that are no ULID (or repeat one already used) get new
// ones, and spans are cut to the normalised text.
DocumentRoot document_from_multi_flow_state(RawMultiFlowState state);

}  // namespace vmr::core
