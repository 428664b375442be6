/*
 * Ties the JSON field names of two render structs to their members, so that generic readers can
 * fill them. Each table is a function-local static, built on the first call and then handed out by
 * reference. Options held in a tree are read through the default reader of their optional type.
 */
#include "vmr/json/render_payload.hpp"

#include "vmr/json/road.hpp"

namespace vmr::json {

const RecordDescriptor<RenderPdfOptions>& render_pdf_options_descriptor() {
  using R = RenderPdfOptions;
  static const RecordDescriptor<R> d("struct RenderPdfOptions",
                                     {
                                         optional<&R::format>("format"),
                                         optional<&R::color_profile>("colorProfile"),
                                         optional<&R::bleed>("bleed"),
                                         optional<&R::crop_marks>("cropMarks"),
                                         optional<&R::registration_marks>("registrationMarks"),
                                     });
  return d;
}

const RecordDescriptor<RenderPayload>& render_payload_descriptor() {
  using R = RenderPayload;
  // The quoted names are the JSON spelling; renaming a C++ member leaves them as they are.
  static const RecordDescriptor<R> d("struct RenderPayload",
                                     {
                                         optional<&R::input_path>("inputPath"),
                                         optional<&R::document>("document"),
                                         optional<&R::output_path>("outputPath"),
                                         optional<&R::options>("options"),
                                         optional<&R::assets_from>("assetsFrom"),
                                     });
  return d;
}

// Taken by value, so whatever reading does to the tree leaves a caller's own copy alone.
ReadResult<std::optional<RenderPdfOptions>> read_render_pdf_options(nlohmann::json value) {
  return read_tree<default_reader_t<std::optional<RenderPdfOptions>>>(value);
}

}  // namespace vmr::json
