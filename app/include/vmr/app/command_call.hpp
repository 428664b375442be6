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

#include "vmr/json/scalar_readers.hpp"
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

struct CommandCall {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  // Arguments that came as raw bytes instead of JSON.
  bool bytes_payload = false;
  Reply reply;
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

// The value of `key` read by `Reader` (a json reader type): a missing key,
// args that are no object or a mistyped value give the invalid-args text.
template <class Reader>
std::expected<typename Reader::Value, std::string> required_arg(const CommandCall& call,
                                                                std::string_view key) {
  if (call.bytes_payload)
    return std::unexpected(invalid_args_text(
        call, key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    call.name, key)));
  const auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || it == call.args.end())
    return std::unexpected(invalid_args_text(
        call, key, fmt::format("command {} missing required key {}", call.name, key)));
  nlohmann::json copy = *it;
  json::TreeSource src(copy);
  auto value = Reader::read(src);
  if (!value) return std::unexpected(invalid_args_text(call, key, value.error().message));
  return std::move(*value);
}

// Missing or null: none.
template <class Reader>
std::expected<std::optional<typename Reader::Value>, std::string> optional_arg(
    const CommandCall& call, std::string_view key) {
  if (!call.bytes_payload) {
    if (!call.args.is_object()) return std::optional<typename Reader::Value>{};
    const auto it = call.args.find(key);
    if (it == call.args.end() || it->is_null()) return std::optional<typename Reader::Value>{};
  }
  auto value = required_arg<Reader>(call, key);
  if (!value) return std::unexpected(value.error());
  return std::optional<typename Reader::Value>(std::move(*value));
}

// The answer forms.
std::string answer_null();
std::string answer_success(bool success = true);
std::string answer_string(std::string_view text);
std::string answer_bool(bool value);
std::string answer_json_value(const nlohmann::json& value);
// A list of texts as a JSON array.
std::string answer_strings(std::span<const std::string> texts);

}  // namespace vmr::app
