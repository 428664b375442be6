/*
 * Builds short answer and fault texts for commands, and turns a document argument into JSON text:
 * a string value is taken as its content without quotes, any other value is printed compactly.
 */
#include "vmr/app/command_answers.hpp"

#include "vmr/json/tree_writer.hpp"

namespace vmr::app {

std::string write_success_body(bool success) {
  return success ? R"({"success":true})" : R"({"success":false})";
}

std::string write_fault_text(const json::WriteFault& fault) {
  std::string text = fault.path;
  text += ' ';
  text += fault.reason;
  return text;
}

std::string document_arg_to_json_text(const nlohmann::json& document) {
  if (document.is_string()) return document.get<std::string>();
  return json::compact_text(document);
}

}  // namespace vmr::app
