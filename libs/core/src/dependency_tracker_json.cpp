#include "vmr/core/dependency_tracker_json.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "vmr/json/text_cursor.hpp"
#include "vmr/json/token.hpp"

namespace vmr::core {
namespace {

constexpr std::string_view kNotANumber = "invalid value: expected key to be a number in quotes";

// The number at the start of `digits`, read by the grammar and the usize rule
// of a JSON value. Errors stand at a column of `digits` (line 1), and `length`
// is how many bytes the number took.
json::ReadResult<PageNumber> read_key_number(std::string_view digits, std::size_t& length) {
  json::TextCursor cursor(digits);
  auto number = cursor.number();
  if (!number) return json::read_failure(std::move(number.error()));
  length = cursor.offset();
  json::Token token;
  token.kind = json::TokenKind::kNumber;
  token.number = *number;
  if (number->kind == json::Number::Kind::kFloat)
    return json::read_failure(cursor.error_here(json::invalid_type_message(token, "usize")));
  if (number->kind == json::Number::Kind::kNegative)
    return json::read_failure(cursor.error_here(json::invalid_value_message(token, "usize")));
  return number->u;
}

}  // namespace

// The text between the quotes must be one JSON integer and nothing else. On
// the text road the number is read from the bytes as written, so an escape
// is no digit and the byte after the number must be the closing quote; an
// error stands where it would stand in the whole text. On the tree road the
// decoded key is read as a text of its own: a fault of the number carries
// its column within the key, anything else no position.
json::ReadResult<PageNumber> PageNumberKey::from_key(const json::MapKey& key) {
  const std::string_view raw = key.raw;
  const bool starts_number = !raw.empty() && (raw[0] == '-' || (raw[0] >= '0' && raw[0] <= '9'));
  if (!key.cursor) {
    if (!starts_number) return json::read_failure(std::string(kNotANumber));
    std::size_t length = 0;
    auto page = read_key_number(raw, length);
    if (page && length != raw.size()) return json::read_failure(std::string(kNotANumber));
    return page;
  }
  if (!starts_number) return json::read_failure(key.error_at(0, std::string(kNotANumber)));
  // Up to the end of the whole text, so that the number stops where a JSON
  // value would: at the closing quote or at the first byte that is no part of it.
  const std::string_view from_key = key.cursor->text().substr(key.raw_offset);
  std::size_t length = 0;
  auto page = read_key_number(from_key, length);
  if (!page) {
    const auto column = static_cast<std::size_t>(std::max<std::uint64_t>(page.error().column, 1));
    return json::read_failure(key.error_at(column - 1, std::move(page.error().message)));
  }
  if (length != raw.size()) return json::read_failure(key.error_at(length, "expected `\"`"));
  return page;
}

std::string PageNumberKey::to_key(PageNumber page) {
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, page);
  return std::string(digits, res.ptr);
}

const json::RecordDescriptor<DocumentDependencyTracker>& dependency_tracker_descriptor() {
  using R = DocumentDependencyTracker;
  static const json::RecordDescriptor<R> d("struct DocumentDependencyTracker",
                                           {
                                               json::required<&R::revision, json::U64>("revision"),
                                               json::required<&R::node_to_pages>("node_to_pages"),
                                               json::required<&R::page_to_nodes>("page_to_nodes"),
                                               json::required<&R::anchor_to_page>("anchor_to_page"),
                                               json::required<&R::dirty_nodes>("dirty_nodes"),
                                               json::required<&R::dirty_pages>("dirty_pages"),
                                           });
  return d;
}

}  // namespace vmr::core
