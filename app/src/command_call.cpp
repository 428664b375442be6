#include "vmr/app/command_call.hpp"

#include "vmr/app/command_answers.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

std::string invalid_args_text(const CommandCall& call, std::string_view key,
                              std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, call.name, reason);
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

std::string answer_json_value(const nlohmann::json& value) {
  return json::compact_text(value);
}

}  // namespace vmr::app
