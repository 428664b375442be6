#pragma once
// The `payload` records of the typeset, preflight and save commands. Each is
// read as the render payload is (render_payload.hpp): from an object (other
// keys ignored, null counting as absent) or from an array of exactly one
// element per field in declaration order. Only the save payload has
// required fields, whose absence gives "missing field `KEY`".
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vmr/json/default_readers.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

struct TypesetPayload {
  // The document's JSON text in a string, or the JSON value itself.
  std::optional<nlohmann::json> document;
  std::optional<std::string> input_path;
  std::optional<std::string> assets_from;
  std::optional<bool> with_preflight;  // none counts as true
  friend bool operator==(const TypesetPayload&, const TypesetPayload&) = default;
};

struct PreflightPayload {
  std::optional<nlohmann::json> document;
  std::optional<std::string> input_path;
  std::optional<std::string> assets_from;
  std::optional<std::string> standard;  // "pdfx4" checks against PDF/X-4
  std::optional<bool> bleed;
  friend bool operator==(const PreflightPayload&, const PreflightPayload&) = default;
};

struct SaveDocumentPayload {
  nlohmann::json document;  // any value, null included
  std::string file_path;
  std::optional<std::string> assets_from;
  friend bool operator==(const SaveDocumentPayload&, const SaveDocumentPayload&) = default;
};

const json::RecordDescriptor<TypesetPayload>& typeset_payload_descriptor();
const json::RecordDescriptor<PreflightPayload>& preflight_payload_descriptor();
const json::RecordDescriptor<SaveDocumentPayload>& save_document_payload_descriptor();

using TypesetPayloadReader = json::RecordOf<TypesetPayload, &typeset_payload_descriptor>;
using PreflightPayloadReader = json::RecordOf<PreflightPayload, &preflight_payload_descriptor>;
using SaveDocumentPayloadReader =
    json::RecordOf<SaveDocumentPayload, &save_document_payload_descriptor>;

}  // namespace vmr::app
