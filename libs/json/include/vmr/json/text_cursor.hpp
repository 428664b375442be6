#pragma once
// A pull reader over the UTF-8 bytes of one JSON text. It keeps only a byte
// offset (line and column are computed when an error is made), one scratch
// buffer for strings with escapes, and the nesting budget: every array or
// object that a reader opens takes a unit, and at most 127 can be open at
// once. Skipping a value uses a stack of its own and takes no budget, so no
// text can exhaust the call stack.
//
// Value trees built from the text draw on one allowance of memory, a fixed
// multiple of the text's size: a text of a few bytes per value (`[{},{}]`)
// would otherwise make a tree some thirty times its size.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vmr/json/read_error.hpp"
#include "vmr/json/token.hpp"

namespace vmr::json {

class TextCursor {
 public:
  static constexpr unsigned kNestingBudget = 128;
  // The allowance: this many bytes of tree per byte of text, and at least the floor.
  static constexpr std::size_t kTreeBytesPerTextByte = 16;
  static constexpr std::size_t kTreeFloorBytes = std::size_t{1} << 16;

  explicit TextCursor(std::string_view text)
      : text_(text), tree_bytes_left_(tree_allowance(text.size())) {}
  // A part of a larger text, read within the allowance of the whole.
  TextCursor(std::string_view text, std::size_t tree_allowance_bytes)
      : text_(text), tree_bytes_left_(tree_allowance_bytes) {}

  static constexpr std::size_t tree_allowance(std::size_t text_bytes) {
    return kTreeFloorBytes + text_bytes * kTreeBytesPerTextByte;  // texts are far below 2^60 bytes
  }

  std::string_view text() const { return text_; }
  std::size_t offset() const { return pos_; }
  // Moves to an offset that a copy of this cursor has read up to, so that
  // parts of one text can be read ahead on copies and the reading go on
  // from where they ended.
  void seek(std::size_t offset) { pos_ = offset; }

  // Skips space, tab, line feed and carriage return; the next byte, or -1 at
  // the end of the text. Nothing else is whitespace, not even a byte-order mark.
  int peek();
  void bump() { ++pos_; }

  // Errors placed just after the last byte consumed, or just after the byte
  // that peek() returned (the offending byte's own column).
  JsonReadError error_here(std::string message) const { return error_at(std::move(message), pos_); }
  JsonReadError error_at_next(std::string message) const {
    return error_at(std::move(message), pos_ < text_.size() ? pos_ + 1 : pos_);
  }
  JsonReadError error_at(std::string message, std::size_t offset) const;
  // Gives an error without a position the current one.
  void place(JsonReadError& error) const;

  // At '[' or '{' (peeked): takes a unit of the budget and consumes the bracket.
  ReadStatus open();
  // Gives the unit back.
  void close() { ++budget_; }

  // Reads the value at the next position whole if it is a scalar; an array or
  // object is reported by its kind and left unconsumed.
  ReadResult<Token> scalar();
  // After peek() gave 'n': consumes the literal null.
  ReadStatus null_literal();
  // At '"' (peeked). The view lives in the text or in the scratch buffer and
  // is valid until the next string is read.
  ReadResult<std::string_view> string();
  // Just after string() succeeded: the bytes between the quotes as written,
  // and the offset of the first of them.
  std::size_t last_string_start() const { return string_start_; }
  std::string_view last_string_raw() const {
    return text_.substr(string_start_, pos_ - 1 - string_start_);
  }
  // At '-' or a digit (peeked).
  ReadResult<Number> number();
  // Reads one whole value of any depth for its syntax only.
  ReadStatus skip_value();
  // For a text already checked whole (check_value_tree): skipping then looks
  // at brackets and string ends alone, and cannot fail.
  void trust_checked() { checked_ = true; }

  // Container steps. `first` is true before the first element or member and
  // is cleared by the step. An element or key that follows is left at the
  // position; the closing bracket is left unconsumed.
  ReadResult<bool> next_element(bool& first);
  ReadResult<std::optional<std::string_view>> next_key(bool& first);
  ReadStatus colon();
  // Skips whitespace and consumes `bracket` if it is next.
  void consume_if(char bracket);
  // The end of an array whose last expected element has been read: a
  // further element is "trailing characters".
  ReadStatus end_of_fixed_array();
  // After the root value: only whitespace may follow.
  ReadStatus finish();

  // Takes the memory of a tree node from the allowance; fails with "value
  // tree too large for its text" when the allowance does not hold it.
  ReadStatus take_tree_bytes(std::size_t bytes);

 private:
  ReadStatus literal(std::string_view rest);
  ReadStatus string_slow(std::size_t start);
  ReadResult<Number> float_number(std::size_t start);
  void skip_checked_value();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t string_start_ = 0;
  unsigned budget_ = kNestingBudget;
  std::size_t tree_bytes_left_;
  std::string scratch_;
  std::string skip_stack_;
  bool checked_ = false;
};

}  // namespace vmr::json
