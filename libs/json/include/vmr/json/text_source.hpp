#pragma once
// The text side of the one reading algorithm. A TextSource is a light handle
// on the shared cursor; each array or object that a reader opens gets its own
// handle (member() and element() hand out fresh ones), which keeps the
// "first entry" state of that container.
//
// Text policy:
// - object members are met in the order written; a declared key given twice
//   is an error ("duplicate field");
// - an element after the last field of a fixed array is "trailing characters";
// - an enumeration that is neither a string nor an object is "expected value";
// - a struct variant's content may be an object or an array;
// - every error gets a position: just after the value or name read whole,
//   before the bracket of a misplaced container, and, for errors that carry
//   none (missing or repeated keys, short arrays, identifier texts), after the
//   closing step of the innermost enclosing array or object.
#include <optional>
#include <string>
#include <string_view>

#include "vmr/json/map_key.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/token.hpp"

namespace vmr::json {

struct VariantHead {
  std::string_view name;
  bool has_content = false;  // given as a one-member object
};

class TextSource {
 public:
  static constexpr bool kKeysMayRepeat = true;
  static constexpr bool kStructVariantArrays = true;

  explicit TextSource(TextCursor& cursor) : cursor_(&cursor) {}
  TextCursor& cursor() const { return *cursor_; }

  ReadResult<Token> token() { return cursor_->scalar(); }
  // Consumes a null and says so; anything else is left for the value's reader.
  ReadResult<bool> null() {
    const int c = cursor_->peek();
    if (c < 0) return read_failure(cursor_->error_here("EOF while parsing a value"));
    if (c != 'n') return false;
    if (auto st = cursor_->null_literal(); !st) return read_failure(st.error());
    return true;
  }
  std::string take_string(const Token& token) const { return std::string(token.text); }

  JsonReadError error(std::string message) const { return cursor_->error_here(std::move(message)); }
  JsonReadError invalid_type(const Token& token, std::string_view expecting) const {
    return error(invalid_type_message(token, expecting));
  }
  JsonReadError invalid_value(const Token& token, std::string_view expecting) const {
    return error(invalid_value_message(token, expecting));
  }
  void place(JsonReadError& e) const { cursor_->place(e); }

  // Containers: begin() after token() reported kArray or kObject.
  ReadStatus begin() { return cursor_->open(); }
  ReadResult<std::optional<std::string_view>> next_key() { return cursor_->next_key(first_); }
  // Just after next_key() gave `text`: the key for a key reader.
  MapKey map_key(std::string_view text) const {
    return MapKey{text, cursor_->last_string_raw(), cursor_, cursor_->last_string_start()};
  }
  ReadStatus skip_member() {
    if (auto st = cursor_->colon(); !st) return st;
    return cursor_->skip_value();
  }
  ReadResult<TextSource> member() {
    if (auto st = cursor_->colon(); !st) return read_failure(st.error());
    return TextSource(*cursor_);
  }
  ReadResult<bool> next_element() { return cursor_->next_element(first_); }
  TextSource element() { return TextSource(*cursor_); }
  // Closing step, also taken after a failure: consumes the bracket if next.
  void end_array() {
    cursor_->consume_if(']');
    cursor_->close();
  }
  void end_object() {
    cursor_->consume_if('}');
    cursor_->close();
  }
  // The end of a record or tuple in array form after its last field.
  ReadStatus end_fixed_array() {
    cursor_->close();
    return cursor_->end_of_fixed_array();
  }

  // Enumerations: a string names a variant; a one-member object names it by
  // its key and holds the content, read next from content() (after the
  // name has been matched, the colon).
  ReadResult<VariantHead> variant();
  ReadResult<TextSource> content() { return member(); }
  ReadStatus end_variant(const VariantHead& head);

 private:
  TextCursor* cursor_;
  bool first_ = true;
};

}  // namespace vmr::json
