/*
 * Reads a document root from text or from a parsed tree, and offers a cheaper test of whether
 * either form looks like one. The tests take their keys from the root descriptor and accept an
 * object as soon as one top-level key matches, so a positive answer does not promise that a full
 * read will succeed.
 */
#include "vmr/core/document_root_read.hpp"

#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/text_cursor.hpp"

namespace vmr::core {

namespace {

bool is_root_key(std::string_view key) {
  const auto& d = document_root_descriptor();
  // field_index gives the number of keys for an unknown key, so any other result is a match.
  return d.field_index(key) != d.keys().size();
}

}  // namespace

DocResult<DocumentRoot> parse_document_json(std::string_view text) {
  return read_document_text<DocumentRootReader>(text);
}

json::ReadResult<DocumentRoot> parse_document_root(std::string_view text) {
  return json::read_text<DocumentRootReader>(text);
}

json::ReadResult<DocumentRoot> read_document_root_tree(nlohmann::json& tree) {
  return json::read_tree<DocumentRootReader>(tree);
}

bool text_holds_document_root_key(std::string_view text) {
  json::TextCursor cursor(text);
  if (cursor.peek() != '{' || !cursor.open()) return false;
  bool first = true;
  for (;;) {
    auto key = cursor.next_key(first);
    // A failed read and the end of the object both end the search without a match.
    if (!key || !*key) return false;
    if (is_root_key(**key)) return true;
    // The value is skipped whole, so a root key nested deeper does not count.
    if (!cursor.colon() || !cursor.skip_value()) return false;
  }
}

bool holds_document_root_key(const nlohmann::json& tree) {
  if (!tree.is_object()) return false;
  for (const std::string_view key : document_root_descriptor().keys())
    if (tree.contains(key)) return true;
  return false;
}

}  // namespace vmr::core
