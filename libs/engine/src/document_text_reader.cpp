#include "vmr/engine/document_text_reader.hpp"

#include "vmr/core/document_root_read.hpp"
#include "vmr/core/front_end_document.hpp"
#include "vmr/core/front_end_state_reader.hpp"
#include "vmr/engine/schema_migration.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::engine {
namespace {

std::optional<core::DocumentRoot> migrated_root(nlohmann::json tree) {
  auto migrated = migrate_document_json(std::move(tree));
  if (!migrated) return std::nullopt;
  auto root = core::read_document_root_tree(*migrated);
  if (!root) return std::nullopt;
  return std::move(*root);
}

// The direct reading stands only for a document of the current schema, as
// on a package's fast path: an older one may still carry `bold`, which the
// direct reader would skip, and a newer one must not be read at all.
bool is_current_schema(const core::DocumentRoot& root) {
  const std::string& version = root.metadata.schema_version;
  return version == "1.0" || version == "1.0.0";
}

std::optional<core::DocumentRoot> read_document(std::string_view text) {
  auto direct = core::parse_document_root(text);
  if (direct && is_current_schema(*direct)) return std::move(*direct);
  // A root whose direct read failed goes through a tree only where that may
  // read it otherwise: the tree costs several times the text.
  if (!direct && core::text_holds_document_root_key(text) && !tree_may_repair(text, direct.error()))
    return std::nullopt;
  auto tree = json::parse_value_tree(text);
  if (!tree) return std::nullopt;
  if (core::holds_document_root_key(*tree)) return migrated_root(std::move(*tree));
  // An object without any root key cannot be a root; an array may be either
  // form, so the migration reads a copy and the state reader the original.
  if (tree->is_array())
    if (auto root = migrated_root(*tree)) return root;
  auto state = core::read_front_end_state(*tree);
  if (!state) return std::nullopt;
  return core::document_from_multi_flow_state(std::move(*state));
}

}  // namespace

EngineResult<std::pair<SharedDocument, VmrManifest>> read_document_with_manifest(
    std::string_view text) {
  if (text.size() > kMaxDocumentTextBytes)
    return fail(EngineErrorKind::kDocumentParse, std::string(kDocumentTooLarge));
  auto document = read_document(text);
  if (!document) return fail(EngineErrorKind::kDocumentParse, std::string(kInvalidDocumentJson));
  VmrManifest manifest = manifest_for_document(*document);
  return std::pair{new_shared_document(std::move(*document)), std::move(manifest)};
}

}  // namespace vmr::engine
