#pragma once
// manifest.json: the record that names a package's document, its title and
// author, its creation and last save, its assets and free metadata; its
// table (readers and the writer's key order), and the two ways of making one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::engine {

inline constexpr std::string_view kSupportedSchemaVersion = "1.0.0";

struct VmrManifest {
  std::string schema_version;
  std::string document_id;
  std::string title;
  std::string author;
  std::string created_at;
  std::string modified_at;
  std::optional<std::string> master_book_id;  // reserved; never set by the program
  std::vector<std::string> embedded_assets;   // asset keys in the order they were added
  std::uint32_t page_count = 0;               // reserved; kept as read
  std::unordered_map<std::string, std::string> custom_metadata;
  friend bool operator==(const VmrManifest&, const VmrManifest&) = default;
};

const json::RecordDescriptor<VmrManifest>& manifest_descriptor();
using ManifestReader = json::RecordOf<VmrManifest, &manifest_descriptor>;

// The text of a manifest.json, on the package text road (positions in errors,
// a repeated key refused).
json::ReadResult<VmrManifest> parse_manifest(std::string_view text);

// The pretty form the package writer stores: keys in table order, every key
// written (null, [] and {} for the empty ones), no line break after the last
// brace; custom metadata in ascending key order.
std::string write_manifest_json(const VmrManifest& manifest);

// Schema "1.0.0", a new document id, "מסמך חדש" by "מחבר", both times now
// (one reading of the clock), nothing else.
VmrManifest new_package_manifest();

// A new manifest describing the document: its id, title and author as they
// are (an empty title stays empty).
VmrManifest manifest_for_document(const core::DocumentRoot& document);

}  // namespace vmr::engine
