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
  if (text.size() > limit)
    return std::unexpected(fmt::format("Command message exceeds the {} MiB limit", limit >> 20));
  auto tree = json::parse_value_tree(text);
  if (!tree) return std::unexpected("Malformed bridge message: " + tree.error().display());
  if (!tree->is_object() || !tree->contains("cmd") || !(*tree)["cmd"].is_string())
    return std::unexpected(std::string("Malformed bridge message"));
  CommandCall call;
  call.name = (*tree)["cmd"].get<std::string>();
  if (tree->contains("args")) call.args = std::move((*tree)["args"]);
  return call;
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
