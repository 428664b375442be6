#pragma once
// The PDF options of an export request, as the render commands and the probe
// give them: read from an object (camelCase keys in any order, others
// ignored) or from an array of every field in declaration order, a none
// given as null; every field is optional, an absent or null one is none.
// pdf_export_options (export_operations.hpp) turns them into the writer's
// configuration.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::engine {

struct RenderPdfOptions {
  std::optional<std::string> format;         // "pdfx4" selects PDF/X-4, else PDF/X-1a
  std::optional<std::string> color_profile;  // the output condition's name
  std::optional<bool> bleed;
  std::optional<bool> crop_marks;
  std::optional<bool> registration_marks;
  friend bool operator==(const RenderPdfOptions&, const RenderPdfOptions&) = default;
};

const json::RecordDescriptor<RenderPdfOptions>& render_pdf_options_descriptor();

using RenderPdfOptionsReader = json::RecordOf<RenderPdfOptions, &render_pdf_options_descriptor>;

// None for null, else the options (object or five-element array). The value
// is consumed.
json::ReadResult<std::optional<RenderPdfOptions>> read_render_pdf_options(nlohmann::json value);

}  // namespace vmr::engine

template <>
struct vmr::json::DefaultReader<vmr::engine::RenderPdfOptions> {
  using type = vmr::engine::RenderPdfOptionsReader;
};
