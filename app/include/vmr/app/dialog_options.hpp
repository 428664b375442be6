#pragma once
// The `options` argument of the file-dialog commands (open, save, import):
// the folder or file the dialog starts at and its file-type filters. Read
// as the render payload is (render_payload.hpp); a filter needs both fields.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

struct DialogFilter {
  std::string name;  // shown in the dialog
  std::vector<std::string> extensions;
  friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

struct DialogOptions {
  std::optional<std::string> default_path;
  std::optional<std::vector<DialogFilter>> filters;  // in the order given
  friend bool operator==(const DialogOptions&, const DialogOptions&) = default;
};

const json::RecordDescriptor<DialogFilter>& dialog_filter_descriptor();
const json::RecordDescriptor<DialogOptions>& dialog_options_descriptor();

using DialogFilterReader = json::RecordOf<DialogFilter, &dialog_filter_descriptor>;
using DialogOptionsReader = json::RecordOf<DialogOptions, &dialog_options_descriptor>;

// None for null, else the filters of an array whose elements are objects or
// two-element arrays. The value is consumed.
json::ReadResult<std::optional<std::vector<DialogFilter>>> read_dialog_filter(nlohmann::json value);

}  // namespace vmr::app

template <>
struct vmr::json::DefaultReader<vmr::app::DialogFilter> {
  using type = vmr::app::DialogFilterReader;
};
template <>
struct vmr::json::DefaultReader<vmr::app::DialogOptions> {
  using type = vmr::app::DialogOptionsReader;
};
