/*
 * Reads a variant written either as a bare string or as an object whose key is the name. variant()
 * takes the name and leaves an object open before its colon; end_variant() must follow the content
 * to take the closing brace.
 */
#include "vmr/json/text_source.hpp"

namespace vmr::json {

ReadResult<VariantHead> TextSource::variant() {
  const int c = cursor_->peek();
  if (c < 0) return read_failure(cursor_->error_here("EOF while parsing a value"));
  if (c == '"') {
    auto name = cursor_->string();
    if (!name) return read_failure(name.error());
    return VariantHead{*name, false};
  }
  if (c != '{') return read_failure(cursor_->error_at_next("expected value"));
  // Charges one nesting level, which end_variant() pairs with close().
  if (auto st = cursor_->open(); !st) return read_failure(st.error());
  const int k = cursor_->peek();
  if (k < 0) return read_failure(cursor_->error_here("EOF while parsing an object"));
  if (k == '}') return read_failure(cursor_->error_at_next("expected value"));
  if (k != '"') return read_failure(cursor_->error_at_next("key must be a string"));
  auto name = cursor_->string();
  if (!name) return read_failure(name.error());
  return VariantHead{*name, true};
}

ReadStatus TextSource::end_variant(const VariantHead& head) {
  if (!head.has_content) return {};
  const int c = cursor_->peek();
  if (c == '}') {
    cursor_->bump();
    cursor_->close();
    return {};
  }
  if (c < 0) return read_failure(cursor_->error_here("EOF while parsing an object"));
  // Anything but '}' here, such as a comma before a second key, is refused: a variant has one key.
  return read_failure(cursor_->error_here("expected value"));
}

}  // namespace vmr::json
