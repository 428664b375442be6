/*
 * Turns a document into a JSON tree through the same DocumentRootReader that writes its text form,
 * and reports a write fault as a serialization error.
 */
#include "vmr/core/document_value.hpp"

#include "vmr/core/document_json.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/json/tree_writer.hpp"

namespace vmr::core {

DocResult<nlohmann::json> document_to_value(const DocumentRoot& document) {
  auto tree = json::write_tree<DocumentRootReader>(document);
  if (!tree) return std::unexpected(serialization_error(tree.error()));
  return std::move(*tree);
}

}  // namespace vmr::core
