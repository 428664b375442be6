#pragma once
// The reader of the front end's own document form from a JSON value tree:
// the state record (its eight keys, or an array of them in that order) and
// the stories under `flows`, each a list of camelCase paragraphs. Reading
// errors carry no position, as on every tree road.
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/core/front_end_document.hpp"
#include "vmr/json/read_error.hpp"

namespace vmr::core {

// Consumes the tree, also when it fails.
json::ReadResult<RawMultiFlowState> read_front_end_state(nlohmann::json& tree);

// A whole JSON text built into a tree by our reader, then read from it.
json::ReadResult<RawMultiFlowState> read_front_end_state_text(std::string_view text);

}  // namespace vmr::core
