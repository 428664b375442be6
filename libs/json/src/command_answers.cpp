/*
 * Gives a success answer as fixed JSON text, and a document argument as text.
 */
#include "vmr/json/command_answers.hpp"

#include "vmr/json/tree_writer.hpp"

namespace vmr::json {

std::string write_success_body(bool success) {
  return success ? R"({"success":true})" : R"({"success":false})";
}

std::string document_arg_to_json_text(const nlohmann::json& document) {
  // A string passes through unquoted and unparsed, taken to be JSON text already.
  if (document.is_string()) return document.get<std::string>();
  return compact_text(document);
}

}  // namespace vmr::json
