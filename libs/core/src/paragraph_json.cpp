/*
 * Holds the field tables by which paragraphs, their spans and formats, attachments and flows are
 * mapped to JSON. Each table is a function-local static built on first call, which C++ makes sound
 * under concurrent first calls, and is handed out by reference. A field is either required or
 * takes a default, and a separate omit rule says when its key is left out. The tables check keys
 * alone: relations between fields, such as a span's start and end, are left to the code that uses
 * the values.
 */
#include "vmr/core/paragraph_json.hpp"

#include "vmr/core/parallel_list_reader.hpp"

namespace vmr::core {

using json::defaulted;
using json::required;

// Every field absent by default, and left out when absent.
const json::RecordDescriptor<CharacterFormat>& character_format_descriptor() {
  using R = CharacterFormat;
  // The keys and their order match those passed by write_json for CharacterFormat in
  // style_json_writer.cpp. A key added, renamed or dropped here needs the same change there, or
  // the two disagree on the format's shape.
  static const json::RecordDescriptor<R> d(
      "struct CharacterFormat",
      {
          defaulted<&R::character_style_id>("character_style_id").omit_when_absent(),
          defaulted<&R::font_family>("font_family").omit_when_absent(),
          defaulted<&R::font_size_pt>("font_size_pt").omit_when_absent(),
          defaulted<&R::font_scale>("font_scale").omit_when_absent(),
          defaulted<&R::font_weight>("font_weight").omit_when_absent(),
          defaulted<&R::italic>("italic").omit_when_absent(),
          defaulted<&R::underline>("underline").omit_when_absent(),
          defaulted<&R::tracking_em>("tracking_em").omit_when_absent(),
          defaulted<&R::color>("color").omit_when_absent(),
          defaulted<&R::baseline_shift_pt>("baseline_shift_pt").omit_when_absent(),
          defaulted<&R::masoretic_variant>("masoretic_variant").omit_when_absent(),
          defaulted<&R::opentype_features>("opentype_features").omit_when_absent(),
          defaulted<&R::link_url>("link_url").omit_when_absent(),
      });
  return d;
}

const json::RecordDescriptor<TextSpan>& text_span_descriptor() {
  using R = TextSpan;
  // All three keys must be present, but nothing here demands start < end or an end inside the
  // text. A span such as 5 to 2, or one ending far past the paragraph, gets through this table;
  // normalize_spans drops the first and clips the second.
  static const json::RecordDescriptor<R> d("struct TextSpan", {
                                                                  required<&R::start>("start"),
                                                                  required<&R::end>("end"),
                                                                  required<&R::format>("format"),
                                                              });
  return d;
}

const json::RecordDescriptor<LayoutLockOverrides>& layout_lock_descriptor() {
  using R = LayoutLockOverrides;
  // Every key may be missing, so an empty object is a valid input. Only locked_line_breaks has an
  // omit rule, and it is tied to being empty, not to being absent.
  static const json::RecordDescriptor<R> d(
      "struct LayoutLockOverrides",
      {
          defaulted<&R::keep_lines_together>("keep_lines_together"),
          defaulted<&R::force_page_break_before>("force_page_break_before"),
          defaulted<&R::force_page_break_after>("force_page_break_after"),
          defaulted<&R::force_odd_page_break_before>("force_odd_page_break_before"),
          defaulted<&R::page_break_mode>("page_break_mode"),
          defaulted<&R::locked_line_breaks>("locked_line_breaks").omit_when_empty(),
          defaulted<&R::manual_leading_offset_pt>("manual_leading_offset_pt"),
          defaulted<&R::is_frozen>("is_frozen"),
      });
  return d;
}

const json::RecordDescriptor<ImageAttachment>& image_attachment_descriptor() {
  using R = ImageAttachment;
  // The path and both sizes, in points and in pixels, are required, so an image without its
  // intrinsic size is refused. alignment falls back to its default.
  static const json::RecordDescriptor<R> d(
      "struct ImageAttachment", {
                                    required<&R::asset_path>("asset_path"),
                                    required<&R::width_pt>("width_pt"),
                                    required<&R::height_pt>("height_pt"),
                                    required<&R::intrinsic_width_px>("intrinsic_width_px"),
                                    required<&R::intrinsic_height_px>("intrinsic_height_px"),
                                    defaulted<&R::alignment>("alignment"),
                                    defaulted<&R::caption>("caption").omit_when_absent(),
                                });
  return d;
}

const json::RecordDescriptor<OrnamentRef>& ornament_ref_descriptor() {
  using R = OrnamentRef;
  // Here asset_path may be absent, in contrast to ImageAttachment: ornament_id is the required
  // reference. The drawn size is still required.
  static const json::RecordDescriptor<R> d(
      "struct OrnamentRef", {
                                required<&R::ornament_id>("ornament_id"),
                                defaulted<&R::asset_path>("asset_path").omit_when_absent(),
                                required<&R::width_pt>("width_pt"),
                                required<&R::height_pt>("height_pt"),
                                defaulted<&R::color>("color").omit_when_absent(),
                                defaulted<&R::placement>("placement"),
                            });
  return d;
}

const json::RecordDescriptor<ParagraphNode>& paragraph_node_descriptor() {
  using R = ParagraphNode;
  // spans is left out when empty, while style_patches, also defaulted, has no omit rule. Giving it
  // one would change the JSON of paragraphs without patches.
  static const json::RecordDescriptor<R> d(
      "struct ParagraphNode",
      {
          required<&R::id>("id"),
          required<&R::index>("index"),
          required<&R::style_id>("style_id"),
          required<&R::text>("text"),
          defaulted<&R::style_patches>("style_patches"),
          defaulted<&R::spans>("spans").omit_when_empty(),
          defaulted<&R::overrides>("overrides").omit_when_absent(),
          defaulted<&R::heading_level>("heading_level").omit_when_absent(),
          defaulted<&R::numbering_scheme>("numbering_scheme").omit_when_absent(),
          defaulted<&R::number_label>("number_label").omit_when_absent(),
          defaulted<&R::image>("image").omit_when_absent(),
          defaulted<&R::ornament>("ornament").omit_when_absent(),
      });
  return d;
}

const json::RecordDescriptor<Flow>& flow_descriptor() {
  using R = Flow;
  // paragraphs names its own reader, ParagraphListReader, in place of the default one for the
  // field. The key is required, so a flow without paragraphs has to say so with an empty list.
  static const json::RecordDescriptor<R> d(
      "struct Flow", {
                         required<&R::id>("id"),
                         required<&R::flow_type>("flow_type"),
                         required<&R::paragraphs, ParagraphListReader>("paragraphs"),
                         defaulted<&R::width_ratio>("width_ratio").omit_when_absent(),
                         defaulted<&R::placement_role>("placement_role").omit_when_absent(),
                     });
  return d;
}

}  // namespace vmr::core
