#pragma once
// The service's three readings of a document root, in one place so that the
// core's own entry points can take their place: the text of a document.json
// on the package road, the same on the core road, and a migrated value tree.
// Beside them the test that tells a text that is no document root at all
// from a document root with a bad field.
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/core/document.hpp"
#include "vmr/core/document_error.hpp"
#include "vmr/json/read_error.hpp"

namespace vmr::engine {

// Package road: the reading error with its line and column.
json::ReadResult<core::DocumentRoot> parse_document_root(std::string_view text);

// Core road: the same reading, the error as the model's serialization error.
core::DocResult<core::DocumentRoot> parse_document_json(std::string_view text);

// A value tree (consumed), such as a migrated document.json.
json::ReadResult<core::DocumentRoot> document_root_from_value(nlohmann::json& value);

// Whether the value is an object holding at least one of the document
// root's keys: a text that is meant to be a document.
bool holds_document_root_key(const nlohmann::json& value);

}  // namespace vmr::engine
