/*
 * Reads a document root from text or from a parsed value through one shared reader type, and tests
 * whether a value has a root's keys.
 */
#include "vmr/engine/document_roots.hpp"

#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/json/road.hpp"

namespace vmr::engine {

json::ReadResult<core::DocumentRoot> parse_document_root(std::string_view text) {
  return json::read_text<core::DocumentRootReader>(text);
}

core::DocResult<core::DocumentRoot> parse_document_json(std::string_view text) {
  return core::read_document_text<core::DocumentRootReader>(text);
}

json::ReadResult<core::DocumentRoot> document_root_from_value(nlohmann::json& value) {
  return json::read_tree<core::DocumentRootReader>(value);
}

// One known key is enough and its value is not examined, so true does not promise a readable root;
// arrays give false.
bool holds_document_root_key(const nlohmann::json& value) {
  if (!value.is_object()) return false;
  for (const std::string_view key : core::document_root_descriptor().keys())
    if (value.contains(key)) return true;
  return false;
}

}  // namespace vmr::engine
