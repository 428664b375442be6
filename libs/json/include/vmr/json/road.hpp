#pragma once
// The entry points of a read. A text read makes one cursor over the whole
// text, reads one value, places an error that has no position yet, and
// allows nothing but whitespace after the value. A tree read hands the tree
// to the reader, which consumes it; its errors carry no position.
//
// The package road returns JsonReadError as it is; the core road wraps it as
// the document model's serialization error (in the core library).
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "vmr/json/read_error.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::json {

template <class Reader>
ReadResult<typename Reader::Value> read_text(std::string_view text) {
  TextCursor cursor(text);
  TextSource src(cursor);
  auto value = Reader::read(src);
  if (!value) {
    JsonReadError e = std::move(value.error());
    cursor.place(e);
    return read_failure(std::move(e));
  }
  if (auto st = cursor.finish(); !st) return read_failure(st.error());
  return value;
}

template <class Reader>
ReadResult<typename Reader::Value> read_tree(nlohmann::json& tree) {
  TreeSource src(tree);
  return Reader::read(src);
}

// The text built into a value tree by our builder, then read from the tree.
template <class Reader>
ReadResult<typename Reader::Value> read_text_through_tree(std::string_view text) {
  auto tree = parse_value_tree(text);
  if (!tree) return read_failure(tree.error());
  return read_tree<Reader>(*tree);
}

}  // namespace vmr::json
