#pragma once
// The document schema check and the one upgrade the current schema needs:
// paragraph styles' boolean `bold` became the numeric `font_weight`. Only the
// major number decides: documents of a newer major version are refused.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/engine/storage_error.hpp"
#include "vmr/json/read_error.hpp"

namespace vmr::engine {

struct SchemaVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend bool operator==(const SchemaVersion&, const SchemaVersion&) = default;
};

// Exactly three dot-separated parts, each an optional "+" and decimal digits
// within u32. Refusals are schema mismatches: expected "x.y.z format" with
// the whole text, or "valid integer" with the first bad part.
StorageResult<SchemaVersion> parse_schema_version(std::string_view text);

// Accepts every readable version whose major number is at most the
// supported one's; a newer one is refused with expected "1.0.0".
StorageResult<void> compare_schema_version(std::string_view text);

// Checks the document's version (metadata's `schema_version`, else a
// top-level one, else "1.0.0"; a non-text version counts as "1.0.0"; "1"
// and "1.0" are completed) and upgrades `bold` in place. Consumes the value.
StorageResult<nlohmann::json> migrate_document_json(nlohmann::json value);

// Whether migrate_document_json could make the document's text read
// otherwise than it reads directly: it names a version other than the
// current one, or a paragraph style still carries `bold`. Looked for in the
// text itself, without a tree, so a direct read that failed can tell
// whether the tree is worth building; a text that is no object, or whose
// syntax fails, gives false (a tree would fail or read it the same way).
bool migration_may_change(std::string_view text);

// Whether reading the text through a migrated value tree may succeed where
// the direct read failed with `failure`: the migration may change it, or the
// failure is a repeated key, of which a tree keeps the last value.
bool tree_may_repair(std::string_view text, const json::JsonReadError& failure);

}  // namespace vmr::engine
