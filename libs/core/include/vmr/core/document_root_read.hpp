#pragma once
// Reading a whole document root, on each of the three roads: the core text
// road (the model's serialization error), the package text road (the reading
// error with its position) and a value tree (consumed; no positions). Each is
// the record table's reader behind the road's frame.
//
// A failed read does not say by itself whether the text was meant as a
// document root. `holds_document_root_key` tells an object that holds none of
// the root's 13 keys at its top level (`{}`, the front end's own camelCase
// state), or a value that is no object at all, from a document root with a
// bad field, so that a damaged document is never taken for something else.
// An array has no keys: it may be a root's array form or something else, and
// only reading it tells which.
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/core/document.hpp"
#include "vmr/core/document_error.hpp"
#include "vmr/json/read_error.hpp"

namespace vmr::core {

// "Serialization error: missing field `id` at line 1 column 2".
DocResult<DocumentRoot> parse_document_json(std::string_view text);

// "missing field `id` at line 1 column 2" as a JsonReadError.
json::ReadResult<DocumentRoot> parse_document_root(std::string_view text);

// The tree is consumed, whatever the outcome.
json::ReadResult<DocumentRoot> read_document_root_tree(nlohmann::json& tree);

// Whether the value is an object with one of the root's keys among its
// top-level keys. The text form looks at the top level only and stops at the
// first root key; a syntax fault ends the look with what was seen before it.
bool text_holds_document_root_key(std::string_view text);
bool holds_document_root_key(const nlohmann::json& tree);

}  // namespace vmr::core
