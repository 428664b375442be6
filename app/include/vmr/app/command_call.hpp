#pragma once
// One call from the page and the conventions every command follows: reading
// its arguments by camelCase key, and answering exactly once with JSON text
// written by the one writer or with an error text.
#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "vmr/app/command_args.hpp"
#include "vmr/json/scalar_readers.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"

namespace vmr::app {

// The answer channel: the first answer wins, later ones are dropped. The
// sink may be called from any thread; the shell's sink posts to the main
// thread.
class Reply {
 public:
  // ok: the answer's JSON text; not ok: the rejection's error text.
  using Sink = std::function<void(bool ok, std::string payload)>;

  Reply() = default;
  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(std::string json_text) const { send(true, std::move(json_text)); }
  void reject(std::string error_text) const { send(false, std::move(error_text)); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };
  void send(bool ok, std::string payload) const {
    if (state_ && !state_->answered.exchange(true) && state_->sink)
      state_->sink(ok, std::move(payload));
  }
  std::shared_ptr<State> state_;
};

// Arguments kept as the JSON text they came in, for a command that reads
// them off the text (a document of megabytes is then read once, by the
// engine). The message was checked whole as its tree would have been and
// repeats no key; a tree built from the text takes the message's allowance.
struct ArgsText {
  std::string text;
  std::size_t tree_allowance = 0;
};

struct CommandCall {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  // Arguments that came as raw bytes instead of JSON.
  bool bytes_payload = false;
  Reply reply;
  // When set, the arguments are this text and `args` is left empty.
  std::optional<ArgsText> args_text = std::nullopt;
};

std::string invalid_args_text(const CommandCall& call, std::string_view key,
                              std::string_view reason);

// The largest message the page may send: twice the largest document text,
// which a command's arguments carry escaped inside a JSON string.
inline constexpr std::size_t kMaxCommandMessageBytes = std::size_t{512} << 20;

// A message of the page, {"cmd": NAME, "args": VALUE}, as a call without its
// reply; or the rejection's text. A text beyond `limit` is refused unread.
std::expected<CommandCall, std::string> command_call_from_message(
    std::string_view text, std::size_t limit = kMaxCommandMessageBytes);

// A call's message read off its text with every check its tree would get,
// building none: the string member `name_key` (none when absent or no
// string) and the text of "args" (none when absent). None at all when the
// text is no object or some object in it repeats a key: there only the tree
// (which keeps the last value) says what the call is.
struct CallText {
  std::optional<std::string> name;
  std::optional<std::string_view> args;
};
json::ReadResult<std::optional<CallText>> read_call_text(std::string_view text,
                                                         std::string_view name_key);

// The tree of arguments kept as text; its error is a malformed message's.
std::expected<nlohmann::json, std::string> args_tree(const ArgsText& args);

// Leaves the cursor at the value of `key` in the arguments' object; false
// when they are no object or have no such key.
bool seek_arg(json::TextCursor& cursor, std::string_view key);

namespace detail {

template <class Reader>
std::expected<typename Reader::Value, std::string> tree_arg(const CommandCall& call,
                                                            const nlohmann::json& args,
                                                            std::string_view key) {
  const auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end())
    return std::unexpected(invalid_args_text(
        call, key, fmt::format("command {} missing required key {}", call.name, key)));
  nlohmann::json copy = *it;
  json::TreeSource src(copy);
  auto value = Reader::read(src);
  if (!value) return std::unexpected(invalid_args_text(call, key, value.error().message));
  return std::move(*value);
}

// Arguments kept as text: a value read off the text as it stands; anything
// else (a missing key, a value the reader refuses) takes the tree's road,
// so that every answer is the one a tree gives.
template <class Reader>
std::expected<std::optional<typename Reader::Value>, std::string> text_arg(
    const CommandCall& call, std::string_view key, bool null_is_none) {
  json::TextCursor cursor(call.args_text->text, call.args_text->tree_allowance);
  cursor.trust_checked();
  const bool found = seek_arg(cursor, key);
  if (null_is_none && (!found || cursor.peek() == 'n'))
    return std::optional<typename Reader::Value>{};
  if (found) {
    json::TextSource src(cursor);
    if (auto value = Reader::read(src))
      return std::optional<typename Reader::Value>(std::move(*value));
  }
  auto tree = args_tree(*call.args_text);
  if (!tree) return std::unexpected(std::move(tree.error()));
  auto value = tree_arg<Reader>(call, *tree, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<typename Reader::Value>(std::move(*value));
}

inline std::string bytes_payload_text(const CommandCall& call, std::string_view key) {
  return invalid_args_text(
      call, key,
      fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                  call.name, key));
}

}  // namespace detail

// The value of `key` read by `Reader` (a json reader type): a missing key,
// args that are no object or a mistyped value give the invalid-args text.
template <class Reader>
std::expected<typename Reader::Value, std::string> required_arg(const CommandCall& call,
                                                                std::string_view key) {
  if (call.bytes_payload) return std::unexpected(detail::bytes_payload_text(call, key));
  if (!call.args_text) return detail::tree_arg<Reader>(call, call.args, key);
  auto value = detail::text_arg<Reader>(call, key, false);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::move(**value);
}

// Missing or null: none.
template <class Reader>
std::expected<std::optional<typename Reader::Value>, std::string> optional_arg(
    const CommandCall& call, std::string_view key) {
  if (!call.bytes_payload) {
    if (call.args_text) return detail::text_arg<Reader>(call, key, true);
    if (!call.args.is_object()) return std::optional<typename Reader::Value>{};
    const auto it = call.args.find(key);
    if (it == call.args.end() || it->is_null()) return std::optional<typename Reader::Value>{};
  }
  auto value = required_arg<Reader>(call, key);
  if (!value) return std::unexpected(value.error());
  return std::optional<typename Reader::Value>(std::move(*value));
}

// Whether the arguments have `key` at all, null included (a bytes payload
// has none).
bool has_arg(const CommandCall& call, std::string_view key);

// The answer forms.
std::string answer_null();
std::string answer_success(bool success = true);
std::string answer_string(std::string_view text);
std::string answer_bool(bool value);
std::string answer_json_value(const nlohmann::json& value);
// A list of texts as a JSON array.
std::string answer_strings(std::span<const std::string> texts);

}  // namespace vmr::app
