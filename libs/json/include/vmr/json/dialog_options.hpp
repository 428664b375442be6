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

namespace vmr::json {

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

const RecordDescriptor<DialogFilter>& dialog_filter_descriptor();
const RecordDescriptor<DialogOptions>& dialog_options_descriptor();

using DialogFilterReader = RecordOf<DialogFilter, &dialog_filter_descriptor>;
using DialogOptionsReader = RecordOf<DialogOptions, &dialog_options_descriptor>;

template <>
struct DefaultReader<DialogFilter> {
  using type = DialogFilterReader;
};
template <>
struct DefaultReader<DialogOptions> {
  using type = DialogOptionsReader;
};

// None for null, else the filters of an array whose elements are objects or
// two-element arrays. The value is consumed.
ReadResult<std::optional<std::vector<DialogFilter>>> read_dialog_filter(nlohmann::json value);

}  // namespace vmr::json
