#pragma once
// Small answers and arguments shared by the commands: the success answer and
// the document argument of the render, typeset, preflight and save commands.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vmr::app {

// {"success":true} or {"success":false}, no white space.
std::string write_success_body(bool success);

// The document's JSON text: a string's content unchanged and unparsed,
// any other value as compact JSON text (which cannot fail).
std::string document_arg_to_json_text(const nlohmann::json& document);

}  // namespace vmr::app
