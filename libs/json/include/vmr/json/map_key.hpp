#pragma once
// What a map's key reader is given for one key.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "vmr/json/read_error.hpp"
#include "vmr/json/text_cursor.hpp"

namespace vmr::json {

// A key as a key reader sees it: its text with the escapes decoded, and the
// bytes as written between the quotes. On the text road it can also place an
// error at one of those bytes; on the tree road `raw` is the text and errors
// carry no position.
struct MapKey {
  std::string_view text;
  std::string_view raw;
  const TextCursor* cursor = nullptr;
  std::size_t raw_offset = 0;  // of raw's first byte in the text

  bool has_escapes() const { return raw.find('\\') != std::string_view::npos; }
  // The error at raw[index], as the column of that byte.
  JsonReadError error_at(std::size_t index, std::string message) const {
    if (!cursor) return JsonReadError{std::move(message), 0, 0};
    return cursor->error_at(std::move(message), raw_offset + index + 1);
  }
};

}  // namespace vmr::json
