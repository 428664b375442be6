#pragma once
// The one JSON text writer. It appends to a caller's buffer and keeps only the
// layout state: the open objects and arrays and whether each has a member yet.
//
// Pretty layout (document.json): two-space indentation, each member or element
// on its own line, ": " after a key, empty containers as "{}" and "[]", no
// line break after the last brace. Compact layout (command answers): no white
// space at all. Answer layout (the large answers written straight to text,
// such as a typeset's pages): compact, the members of every record table in
// the byte order of their keys, an f32 as the shortest text of its value
// widened to f64, a number that is not finite as null; these are the bytes
// that compact_text gives for the value tree of the same value, without the
// tree.
//
// Value tree (answers handed on as values): the same calls build a
// nlohmann::json instead of text. Its objects sort their members by key
// bytes, a key put twice keeps the later value, and an f32 is stored as the
// double of the same value, so that the shell's writer later prints it with
// the 64-bit number rule. A number that is not finite is null there.
//
// Usage: key() starts a member of the innermost object; the next value call
// writes its value. Inside an array every value call starts a new element.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vmr::json {

enum class Layout : std::uint8_t { kPretty, kCompact, kAnswer };

// Appends `text` as a JSON string: quote, backslash and U+0000..U+001F escaped
// (\b \t \n \f \r by name, others as \u00xx), every other byte unchanged, so
// that Hebrew, the solidus and U+007F stay as they are.
void append_json_string(std::string& out, std::string_view text);

class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::kPretty)
      : out_(&out), layout_(layout) {}
  // Builds the value into `tree` (replaced by the first value written).
  explicit Writer(nlohmann::json& tree);

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts a member of the innermost open object: separator, indentation, the
  // key and the colon. The caller then writes exactly one value.
  void key(std::string_view name);
  // The same for a name known to need no escapes (the keys of record tables).
  void plain_key(std::string_view name);

  void null_value();
  void bool_value(bool value);
  void uint_value(std::uint64_t value);
  void int_value(std::int64_t value);
  void f32_value(float value);   // null when not finite
  void f64_value(double value);  // null when not finite
  void string_value(std::string_view text);
  // A value already written by another writer of this one's compact or
  // answer layout (pieces written apart, on several threads, then joined).
  void written_value(std::string_view json_text);

  // The number of open objects and arrays.
  std::size_t depth() const { return has_member_.size(); }
  Layout layout() const { return layout_; }
  std::string& buffer() { return *out_; }
  // A value tree and an answer take NaN and the infinities as null; a text
  // for a file refuses them, since null would not read back as the required
  // number.
  bool non_finite_as_null() const { return tree_ != nullptr || layout_ == Layout::kAnswer; }
  // Whether records put their members in the byte order of their keys
  // (a value tree sorts them itself).
  bool sorts_keys() const { return layout_ == Layout::kAnswer; }

 private:
  void open(char bracket);
  void close(char bracket);
  // Writes the separator and indentation of a new array element; after key()
  // the value follows the colon directly.
  void begin_value();
  void new_line_and_indent(std::size_t level);
  // The node of the tree that the next value fills.
  nlohmann::json& tree_slot();

  std::string text_;  // the unused text of a tree writer
  std::string* out_;
  Layout layout_;
  bool after_key_ = false;
  std::vector<bool> has_member_;
  nlohmann::json* tree_ = nullptr;
  std::vector<nlohmann::json*> open_nodes_;  // of the tree, innermost last
  std::string pending_key_;
};

}  // namespace vmr::json
