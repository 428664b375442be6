/*
 * Turns a bridge message into a CommandCall and builds the JSON texts that answer one. A message
 * is checked whole first; if that pass reports no repeats, the arguments stay as raw text,
 * otherwise the message is parsed into a tree. Later lookups follow the form the call holds:
 * has_arg scans the text or asks the tree, and args_tree turns the text into a tree on demand.
 */
#include "vmr/app/command_call.hpp"

#include "vmr/app/command_answers.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

std::string invalid_args_text(const CommandCall& call, std::string_view key,
                              std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, call.name, reason);
}

std::expected<CommandCall, std::string> command_call_from_message(std::string_view text,
                                                                  std::size_t limit) {
  // The size is compared before any parsing. The shift prints whole MiB, rounded down.
  if (text.size() > limit)
    return std::unexpected(fmt::format("Command message exceeds the {} MiB limit", limit >> 20));
  auto read = read_call_text(text, "cmd");
  if (!read) return std::unexpected("Malformed bridge message: " + read.error().display());
  CommandCall call;
  // An empty result is no error: it sends the message down the tree route below.
  if (*read) {
    if (!(*read)->name) return std::unexpected(std::string("Malformed bridge message"));
    call.name = std::move(*(*read)->name);
    if ((*read)->args)
      call.args_text = ArgsText{std::string(*(*read)->args), json::TextCursor::tree_allowance(text.size())};
    return call;
  }
  auto tree = json::parse_value_tree(text);
  if (!tree) return std::unexpected("Malformed bridge message: " + tree.error().display());
  if (!tree->is_object() || !tree->contains("cmd") || !(*tree)["cmd"].is_string())
    return std::unexpected(std::string("Malformed bridge message"));
  call.name = (*tree)["cmd"].get<std::string>();
  if (tree->contains("args")) call.args = std::move((*tree)["args"]);
  return call;
}

json::ReadResult<std::optional<CallText>> read_call_text(std::string_view text,
                                                         std::string_view name_key) {
  {
    json::TextCursor checking(text);
    auto repeats = json::check_value_tree(checking);
    if (!repeats) return std::unexpected(std::move(repeats.error()));
    if (auto st = checking.finish(); !st) return std::unexpected(std::move(st.error()));
    // With repeats the text route is given up, since seek_arg stops at the first match and could
    // disagree with a tree.
    if (*repeats) return std::optional<CallText>{};
  }
  // Checked: the steps below cannot fail.
  json::TextCursor cursor(text);
  // Allowed only because the block above has checked this same text to its end.
  cursor.trust_checked();
  // A message that is not an object also returns empty, and the tree route then rejects it as
  // malformed.
  if (cursor.peek() != '{' || !cursor.open()) return std::optional<CallText>{};
  CallText call;
  bool first = true;
  for (;;) {
    auto key = cursor.next_key(first);
    if (!key || !*key) break;
    const std::string_view name = **key;
    const bool is_name = name == name_key, is_args = name == "args";
    if (!cursor.colon()) break;
    const int next = cursor.peek();
    const std::size_t start = cursor.offset();
    // A name that is not a string is skipped like any other value. It stays unset, and
    // command_call_from_message rejects the message.
    if (is_name && next == '"') {
      if (auto s = cursor.string()) call.name = std::string(*s);
      continue;
    }
    if (!cursor.skip_value()) break;
    // The slice is cut by byte offsets. In {"cmd":"x","args":{"a":1}} the value starts at 18 and
    // ends at 25, which gives {"a":1}.
    if (is_args) call.args = text.substr(start, cursor.offset() - start);
  }
  return std::optional<CallText>(std::move(call));
}

std::expected<nlohmann::json, std::string> args_tree(const ArgsText& args) {
  json::TextCursor cursor(args.text, args.tree_allowance);
  auto tree = json::read_value_tree(cursor);
  if (!tree) return std::unexpected("Malformed bridge message: " + tree.error().display());
  return std::move(*tree);
}

// On true the cursor stands just behind the colon of the wanted key, so the caller can read the
// value at once. Values of other keys are skipped without being built.
bool seek_arg(json::TextCursor& cursor, std::string_view key) {
  if (cursor.peek() != '{' || !cursor.open()) return false;
  bool first = true;
  for (;;) {
    auto name = cursor.next_key(first);
    if (!name || !*name) return false;
    const bool wanted = **name == key;
    if (!cursor.colon()) return false;
    if (wanted) return true;
    if (!cursor.skip_value()) return false;
  }
}

bool has_arg(const CommandCall& call, std::string_view key) {
  if (call.bytes_payload) return false;
  if (call.args_text) {
    json::TextCursor cursor(call.args_text->text, call.args_text->tree_allowance);
    // command_call_from_message sets args_text only from a message that read_call_text has
    // checked.
    cursor.trust_checked();
    return seek_arg(cursor, key);
  }
  return call.args.is_object() && call.args.contains(key);
}

std::string answer_null() {
  return "null";
}

std::string answer_success(bool success) {
  return write_success_body(success);
}

std::string answer_string(std::string_view text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

std::string answer_bool(bool value) {
  return value ? "true" : "false";
}

std::string answer_strings(std::span<const std::string> texts) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_array();
  for (const auto& text : texts) w.string_value(text);
  w.end_array();
  return out;
}

std::string answer_json_value(const nlohmann::json& value) {
  return json::compact_text(value);
}

}  // namespace vmr::app
