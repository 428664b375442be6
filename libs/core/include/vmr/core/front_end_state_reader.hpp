#pragma once
// The reader of the front end's own document form from a JSON value tree:
// the state record (its eight keys, or an array of them in that order) and
// the stories under `flows`, each a list of camelCase paragraphs. Reading
// errors carry no position, as on every tree road.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/core/front_end_document.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/json/map_reader.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

// One camelCase paragraph: `id`, `styleId` (any texts, null for none),
// `text` and `spans` (left out: empty; null refused).
const json::RecordDescriptor<RawStoryPara>& raw_story_para_descriptor();
using RawStoryParaReader = json::RecordOf<RawStoryPara, &raw_story_para_descriptor>;

// The value of `flows`: each story's name to its paragraphs, in key order.
using RawStories = std::map<std::string, std::vector<RawStoryPara>>;
using RawStoriesReader = json::Map<RawStories, json::TextKey, json::List<RawStoryParaReader>>;

// Consumes the tree, also when it fails.
json::ReadResult<RawMultiFlowState> read_front_end_state(nlohmann::json& tree);

// A whole JSON text built into a tree by our reader, then read from it.
json::ReadResult<RawMultiFlowState> read_front_end_state_text(std::string_view text);

}  // namespace vmr::core
