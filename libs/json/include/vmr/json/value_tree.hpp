#pragma once
// The JSON value tree: nlohmann::json used as a container only. Objects keep
// their members in a std::map, so they are visited in ascending byte order of
// the keys and a key repeated in the text holds its last value. Numbers keep
// their class: unsigned, negative integer or double. The tree is built by our
// own cursor under the same nesting budget as every text reader, and within
// the cursor's allowance of tree memory ("value tree too large for its
// text" beyond it), so no text makes a tree of more than a fixed multiple
// of its size.
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/json/read_error.hpp"
#include "vmr/json/text_cursor.hpp"

namespace vmr::json {

// What the tree does with a key met twice in one object: keep the last value
// (the default, as every map reader does), or refuse the text with
// "duplicate field `key`" (files that must be read whole or not at all).
enum class RepeatedKeys : unsigned char { kKeepLast, kRefuse };

// Reads one value at the cursor; its arrays and objects take budget.
ReadResult<nlohmann::json> read_value_tree(TextCursor& cursor, RepeatedKeys repeated = RepeatedKeys::kKeepLast);

// Reads one value at the cursor as read_value_tree does, with the same
// checks, errors and allowance, but builds nothing: whether some object in
// it repeats a key (where a tree would keep the last value).
ReadResult<bool> check_value_tree(TextCursor& cursor);

// A whole text: one value and nothing after it but whitespace.
ReadResult<nlohmann::json> parse_value_tree(std::string_view text, RepeatedKeys repeated = RepeatedKeys::kKeepLast);

}  // namespace vmr::json
