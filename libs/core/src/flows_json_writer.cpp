// A section's flows: paragraphs with their spans, layout locks and attachments.
#include "document_json_support.hpp"
#include "vmr/core/document_json.hpp"

namespace vmr::core {

// The chain order is the order in the output. If a member fails, the later ones are skipped and
// the object stays open.
WriteStatus write_json(Writer& w, const TextSpan& span) {
  return RecordWriter(w).field("start", span.start).field("end", span.end).field("format", span.format).end();
}

// Only locked_line_breaks can be missing from the output, when it is empty; the other members are
// written even at their default values.
WriteStatus write_json(Writer& w, const LayoutLockOverrides& o) {
  return RecordWriter(w)
      .field("keep_lines_together", o.keep_lines_together)
      .field("force_page_break_before", o.force_page_break_before)
      .field("force_page_break_after", o.force_page_break_after)
      .field("force_odd_page_break_before", o.force_odd_page_break_before)
      .field("page_break_mode", o.page_break_mode)
      .field_if_any("locked_line_breaks", o.locked_line_breaks)
      .field("manual_leading_offset_pt", o.manual_leading_offset_pt)
      .field("is_frozen", o.is_frozen)
      .end();
}

// The caption is the one member left out when unset, so a reader can count on the other keys.
WriteStatus write_json(Writer& w, const ImageAttachment& image) {
  return RecordWriter(w)
      .field("asset_path", image.asset_path)
      .field("width_pt", image.width_pt)
      .field("height_pt", image.height_pt)
      .field("intrinsic_width_px", image.intrinsic_width_px)
      .field("intrinsic_height_px", image.intrinsic_height_px)
      .field("alignment", image.alignment)
      .field_if_set("caption", image.caption)
      .end();
}

// An ornament without its own asset path or colour lacks those keys entirely, rather than holding
// null.
WriteStatus write_json(Writer& w, const OrnamentRef& ornament) {
  return RecordWriter(w)
      .field("ornament_id", ornament.ornament_id)
      .field_if_set("asset_path", ornament.asset_path)
      .field("width_pt", ornament.width_pt)
      .field("height_pt", ornament.height_pt)
      .field_if_set("color", ornament.color)
      .field("placement", ornament.placement)
      .end();
}

// The two lists differ: style_patches is written even when empty, as [], while spans is left out.
// The optional members from overrides on appear only when set. A fault in the third span's start
// gains "[2]" from the list and "spans" from this record, which gives "spans[2].start".
WriteStatus write_json(Writer& w, const ParagraphNode& p) {
  return RecordWriter(w)
      .field("id", p.id)
      .field("index", p.index)
      .field("style_id", p.style_id)
      .field("text", p.text)
      .field("style_patches", p.style_patches)
      .field_if_any("spans", p.spans)
      .field_if_set("overrides", p.overrides)
      .field_if_set("heading_level", p.heading_level)
      .field_if_set("numbering_scheme", p.numbering_scheme)
      .field_if_set("number_label", p.number_label)
      .field_if_set("image", p.image)
      .field_if_set("ornament", p.ornament)
      .end();
}

// Paragraphs are written even when there are none, as an empty array. The list writer adds the
// index to a fault and this record adds the key, so a bad text in the second paragraph is reported
// at "paragraphs[1].text".
WriteStatus write_json(Writer& w, const Flow& flow) {
  return RecordWriter(w)
      .field("id", flow.id)
      .field("flow_type", flow.flow_type)
      .field("paragraphs", flow.paragraphs)
      .field_if_set("width_ratio", flow.width_ratio)
      .field_if_set("placement_role", flow.placement_role)
      .end();
}

// The path in the error starts at the flow, without the section that holds it. After a failure the
// writer keeps what was already written, with the enclosing arrays and objects unclosed, so the
// caller has to discard that output.
DocResult<void> write_flows_json(json::Writer& writer, const Flow& flow) {
  if (auto s = write_json(writer, flow); !s) return std::unexpected(serialization_error(s.error()));
  return {};
}

}  // namespace vmr::core
