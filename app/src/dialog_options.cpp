/*
 * Holds the tables that tie dialog filters and options to their JSON keys, and reads an optional
 * filter list from a JSON tree. A filter must carry both its keys, while either option may be
 * absent.
 */
#include "vmr/app/dialog_options.hpp"

#include "vmr/json/road.hpp"

namespace vmr::app {

using json::optional;
using json::required;

const json::RecordDescriptor<DialogFilter>& dialog_filter_descriptor() {
  using R = DialogFilter;
  // Built on the first call and kept until the program ends, so the returned reference can be
  // held.
  static const json::RecordDescriptor<R> d("struct DialogFilter",
                                           {
                                               required<&R::name>("name"),
                                               required<&R::extensions>("extensions"),
                                           });
  return d;
}

const json::RecordDescriptor<DialogOptions>& dialog_options_descriptor() {
  using R = DialogOptions;
  static const json::RecordDescriptor<R> d("struct DialogOptions",
                                           {
                                               optional<&R::default_path>("defaultPath"),
                                               optional<&R::filters>("filters"),
                                           });
  return d;
}

json::ReadResult<std::optional<std::vector<DialogFilter>>> read_dialog_filter(
    nlohmann::json value) {
  // The reader is derived from the result type, so changing that type changes what is accepted.
  return json::read_tree<json::default_reader_t<std::optional<std::vector<DialogFilter>>>>(value);
}

}  // namespace vmr::app
