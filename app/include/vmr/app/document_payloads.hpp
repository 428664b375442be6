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

// A `document` argument as a job reads it: a string's own text, any other
// value as JSON text. Off a tree that is its compact text with sorted keys;
// off the arguments' text (checked whole, no key repeated: see ArgsText) it
// is the value's bytes as written, which the engine reads as it would the
// compact text, with no tree built and written again on the way.
struct DocumentTextArg {
  using Value = std::string;
  static json::ReadResult<std::string> read(json::TextSource& src);
  static json::ReadResult<std::string> read(json::TreeSource& src);
  static json::WriteStatus write(json::Writer& w, const std::string& text) {
    w.written_value(text);
    return {};
  }
};

struct TypesetPayload {
  // The document's JSON text: a string's own text, or the value's.
  std::optional<std::string> document;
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
  // The document's JSON text, read as the typeset payload's is; any value,
  // null included.
  std::string document;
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
