/*
 * Describes dialog filters and dialog options as records, fixing which keys must be present, and
 * reads an optional list of filters from a value tree.
 */
#include "vmr/json/dialog_options.hpp"

#include "vmr/json/road.hpp"

namespace vmr::json {

const RecordDescriptor<DialogFilter>& dialog_filter_descriptor() {
  using R = DialogFilter;
  // Built on the first call, once even when several threads arrive together, then shared by
  // reference.
  static const RecordDescriptor<R> d("struct DialogFilter",
                                     {
                                         required<&R::name>("name"),
                                         required<&R::extensions>("extensions"),
                                     });
  return d;
}

const RecordDescriptor<DialogOptions>& dialog_options_descriptor() {
  using R = DialogOptions;
  static const RecordDescriptor<R> d("struct DialogOptions",
                                     {
                                         optional<&R::default_path>("defaultPath"),
                                         optional<&R::filters>("filters"),
                                     });
  return d;
}

// Takes the tree by value because reading moves strings out of it; a caller that passes a copy
// keeps its own whole.
ReadResult<std::optional<std::vector<DialogFilter>>> read_dialog_filter(nlohmann::json value) {
  return read_tree<default_reader_t<std::optional<std::vector<DialogFilter>>>>(value);
}

}  // namespace vmr::json
