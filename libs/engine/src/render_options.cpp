/*
 * Maps RenderPdfOptions to JSON through a table of its fields, which the json library's reader
 * uses to fill the struct.
 */
#include "vmr/engine/render_options.hpp"

#include "vmr/json/road.hpp"

namespace vmr::engine {

using json::optional;

const json::RecordDescriptor<RenderPdfOptions>& render_pdf_options_descriptor() {
  using R = RenderPdfOptions;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; C++ makes this initialisation safe between threads.
  static const json::RecordDescriptor<R> d(
      "struct RenderPdfOptions", {
                                     optional<&R::format>("format"),
                                     optional<&R::color_profile>("colorProfile"),
                                     optional<&R::bleed>("bleed"),
                                     optional<&R::crop_marks>("cropMarks"),
                                     optional<&R::registration_marks>("registrationMarks"),
                                 });
  return d;
}

json::ReadResult<std::optional<RenderPdfOptions>> read_render_pdf_options(nlohmann::json value) {
  return json::read_tree<json::default_reader_t<std::optional<RenderPdfOptions>>>(value);
}

}  // namespace vmr::engine
