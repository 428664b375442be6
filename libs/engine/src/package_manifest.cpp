/*
 * Maps the manifest record to and from JSON and makes fresh manifests. One table ties each field
 * to its key and marks it required, optional or defaulted. A manifest for an existing document
 * starts as a new one and then takes over what the document knows.
 */
#include "vmr/engine/package_manifest.hpp"

#include "vmr/core/ids.hpp"
#include "vmr/engine/civil_time.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::engine {

// Built on the first call and shared by later ones; the reference stays valid until the program
// ends.
const json::RecordDescriptor<VmrManifest>& manifest_descriptor() {
  using R = VmrManifest;
  static const json::RecordDescriptor<R> d(
      "struct VmrManifest", {
                                json::required<&R::schema_version>("schema_version"),
                                json::required<&R::document_id>("document_id"),
                                json::required<&R::title>("title"),
                                json::required<&R::author>("author"),
                                json::required<&R::created_at>("created_at"),
                                json::required<&R::modified_at>("modified_at"),
                                json::optional<&R::master_book_id>("master_book_id"),
                                json::required<&R::embedded_assets>("embedded_assets"),
                                json::required<&R::page_count>("page_count"),
                                json::defaulted<&R::custom_metadata>("custom_metadata"),
                            });
  return d;
}

json::ReadResult<VmrManifest> parse_manifest(std::string_view text) {
  return json::read_text<ManifestReader>(text);
}

std::string write_manifest_json(const VmrManifest& manifest) {
  std::string out;
  json::Writer writer(out, json::Layout::kPretty);
  // Every field of the record has a JSON form (texts, a list of texts, a
  // u32 and a map of texts), so the write cannot fail.
  (void)ManifestReader::write(writer, manifest);
  return out;
}

// The clock is read once so that both times are equal. Fields not set here keep the record's
// defaults.
VmrManifest new_package_manifest() {
  const std::string now = utc_now_civil();
  VmrManifest m;
  m.schema_version = std::string(kSupportedSchemaVersion);
  m.document_id = core::format_ulid(core::new_ulid());
  m.title = "מסמך חדש";
  m.author = "מחבר";
  m.created_at = now;
  m.modified_at = now;
  return m;
}

// The id made for the new manifest is replaced by the document's own. Both times are the moment of
// this call, and the page count and asset list are not taken from the document.
VmrManifest manifest_for_document(const core::DocumentRoot& document) {
  VmrManifest m = new_package_manifest();
  m.document_id = core::format_ulid(document.id);
  m.title = document.metadata.title;
  m.author = document.metadata.author;
  return m;
}

}  // namespace vmr::engine
