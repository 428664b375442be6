#pragma once
// The `payload` argument of the render commands (PDF and HTML) and its PDF
// options. Read from an object (camelCase keys in any order, others
// ignored) or from an array of every field in declaration order, a none
// given as null; every field is optional, an absent or null one is none.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::json {

struct RenderPdfOptions {
  std::optional<std::string> format;         // "pdfx4" selects PDF/X-4, else PDF/X-1a
  std::optional<std::string> color_profile;  // the output condition's name
  std::optional<bool> bleed;
  std::optional<bool> crop_marks;
  std::optional<bool> registration_marks;
  friend bool operator==(const RenderPdfOptions&, const RenderPdfOptions&) = default;
};

struct RenderPayload {
  std::optional<std::string> input_path;  // the document's own file, for the path policy
  // The document: its JSON text in a string, or the JSON value itself
  // (document_arg_to_json_text).
  std::optional<nlohmann::json> document;
  std::optional<std::string> output_path;
  std::optional<RenderPdfOptions> options;
  std::optional<std::string> assets_from;
  friend bool operator==(const RenderPayload&, const RenderPayload&) = default;
};

const RecordDescriptor<RenderPdfOptions>& render_pdf_options_descriptor();
const RecordDescriptor<RenderPayload>& render_payload_descriptor();

using RenderPdfOptionsReader = RecordOf<RenderPdfOptions, &render_pdf_options_descriptor>;
using RenderPayloadReader = RecordOf<RenderPayload, &render_payload_descriptor>;

template <>
struct DefaultReader<RenderPdfOptions> {
  using type = RenderPdfOptionsReader;
};
template <>
struct DefaultReader<RenderPayload> {
  using type = RenderPayloadReader;
};

// None for null, else the options (object or five-element array). The value
// is consumed.
ReadResult<std::optional<RenderPdfOptions>> read_render_pdf_options(nlohmann::json value);

}  // namespace vmr::json
