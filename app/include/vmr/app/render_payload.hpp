#pragma once
// The `payload` argument of the render commands (PDF and HTML), with the PDF
// options the engine reads (render_options.hpp). Read from an object
// (camelCase keys in any order, others ignored) or from an array of every
// field in declaration order, a none given as null; every field is
// optional, an absent or null one is none.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vmr/engine/render_options.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

struct RenderPayload {
  std::optional<std::string> input_path;  // the document's own file, for the path policy
  // The document: its JSON text in a string, or the JSON value itself
  // (document_arg_to_json_text).
  std::optional<nlohmann::json> document;
  std::optional<std::string> output_path;
  std::optional<engine::RenderPdfOptions> options;
  std::optional<std::string> assets_from;
  friend bool operator==(const RenderPayload&, const RenderPayload&) = default;
};

const json::RecordDescriptor<RenderPayload>& render_payload_descriptor();

using RenderPayloadReader = json::RecordOf<RenderPayload, &render_payload_descriptor>;

}  // namespace vmr::app

template <>
struct vmr::json::DefaultReader<vmr::app::RenderPayload> {
  using type = vmr::app::RenderPayloadReader;
};
