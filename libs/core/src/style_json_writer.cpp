// Paragraph and character styles, style patches, character formats and the
// small configuration records they carry.
#include "document_json_support.hpp"

namespace vmr::core {

// Both keys are passed on every call, so a feature whose value is zero is still written out and
// stays distinct from one that is not listed.
WriteStatus write_json(Writer& w, const OpenTypeFeatureSetting& feature) {
  return RecordWriter(w).field("tag", feature.tag).field("value", feature.value).end();
}

// A disabled drop cap still writes its other settings, so switching it off does not lose them.
// Only font_family and font_size_pt depend on being set; with both unset the record has six keys.
WriteStatus write_json(Writer& w, const DropCapConfig& d) {
  return RecordWriter(w)
      .field("enabled", d.enabled)
      .field("lines", d.lines)
      .field("characters_count", d.characters_count)
      .field("whole_word", d.whole_word)
      .field_if_set("font_family", d.font_family)
      .field("font_weight", d.font_weight)
      .field("margin_pt", d.margin_pt)
      .field_if_set("font_size_pt", d.font_size_pt)
      .end();
}

// Every key is written whatever enabled says. The styles and patches below leave out the whole
// record when it is unset, so "not given" and "given but disabled" remain different in the JSON.
WriteStatus write_json(Writer& w, const OpticalMarginConfig& m) {
  return RecordWriter(w)
      .field("enabled", m.enabled)
      .field("factor", m.factor)
      .field("protrude_punctuation", m.protrude_punctuation)
      .field("protrude_glyphs", m.protrude_glyphs)
      .end();
}

// Has no flag of its own for being off. Absence is expressed one level up, where ParagraphStyle
// and StylePatch pass the record through field_if_set.
WriteStatus write_json(Writer& w, const LastLineConstraintConfig& c) {
  return RecordWriter(w)
      .field("min_width_pt", c.min_width_pt)
      .field("min_width_ratio", c.min_width_ratio)
      .field("min_words", c.min_words)
      .field("balance_slack", c.balance_slack)
      .end();
}

// Twenty keys are written for every style. The other five, direction, drop_cap, optical_margin,
// last_line_constraint and opentype_features, appear only when set, so a missing key there means
// the style says nothing about it. Changing one of them between field and field_if_set changes the
// JSON of every style that leaves it unset.
WriteStatus write_json(Writer& w, const ParagraphStyle& s) {
  return RecordWriter(w)
      .field("id", s.id)
      .field("name", s.name)
      .field("font_family", s.font_family)
      .field("font_weight", s.font_weight)
      .field("font_size_pt", s.font_size_pt)
      .field("line_height_pt", s.line_height_pt)
      .field("space_before_pt", s.space_before_pt)
      .field("space_after_pt", s.space_after_pt)
      .field("first_line_indent_pt", s.first_line_indent_pt)
      .field("indent_start_pt", s.indent_start_pt)
      .field("indent_end_pt", s.indent_end_pt)
      .field_if_set("direction", s.direction)
      .field("alignment", s.alignment)
      .field("ahalterm_stretch", s.ahalterm_stretch)
      .field("color", s.color)
      .field("keep_with_next", s.keep_with_next)
      .field("orphan_control", s.orphan_control)
      .field("widow_control", s.widow_control)
      .field("force_odd_page", s.force_odd_page)
      .field("break_before", s.break_before)
      .field_if_set("drop_cap", s.drop_cap)
      .field_if_set("optical_margin", s.optical_margin)
      .field_if_set("last_line_constraint", s.last_line_constraint)
      .field_if_set("opentype_features", s.opentype_features)
      .field("column_span", s.column_span)
      .end();
}

// The one record besides the style patch that writes its absent values as null.
WriteStatus write_json(Writer& w, const CharacterStyle& s) {
  // font_scale is the exception among these fields: its key is left out when unset, not written as
  // null. opentype_features goes the other way here, since the paragraph style, the patch and the
  // character format leave it out when unset.
  return RecordWriter(w)
      .field("id", s.id)
      .field("name", s.name)
      .field("font_family", s.font_family)
      .field("font_size_pt", s.font_size_pt)
      .field_if_set("font_scale", s.font_scale)
      .field("bold", s.bold)
      .field("italic", s.italic)
      .field("tracking_em", s.tracking_em)
      .field("color", s.color)
      .field("baseline_shift_pt", s.baseline_shift_pt)
      .field("masoretic_variant", s.masoretic_variant)
      .field("opentype_features", s.opentype_features)
      .end();
}

// The first six keys are always written, null when unset; the rest only when set.
WriteStatus write_json(Writer& w, const StylePatch& p) {
  // A patch that sets only color still writes six keys, five of them null. One that sets only
  // font_weight writes seven: the six nulls and its own. Moving a key across the line between the
  // two groups, or giving a new key plain field, changes the output of patches that never set it.
  return RecordWriter(w)
      .field("font_family", p.font_family)
      .field("font_size_pt", p.font_size_pt)
      .field("line_height_pt", p.line_height_pt)
      .field("alignment", p.alignment)
      .field("tracking_em", p.tracking_em)
      .field("color", p.color)
      .field_if_set("font_weight", p.font_weight)
      .field_if_set("space_before_pt", p.space_before_pt)
      .field_if_set("space_after_pt", p.space_after_pt)
      .field_if_set("first_line_indent_pt", p.first_line_indent_pt)
      .field_if_set("indent_start_pt", p.indent_start_pt)
      .field_if_set("indent_end_pt", p.indent_end_pt)
      .field_if_set("direction", p.direction)
      .field_if_set("drop_cap", p.drop_cap)
      .field_if_set("optical_margin", p.optical_margin)
      .field_if_set("last_line_constraint", p.last_line_constraint)
      .field_if_set("opentype_features", p.opentype_features)
      .field_if_set("force_odd_page", p.force_odd_page)
      .field_if_set("break_before", p.break_before)
      .field_if_set("column_span", p.column_span)
      .end();
}

// No key is certain to appear, so a format with nothing set becomes an empty object. This differs
// from StylePatch, where an unset font_family, font_size_pt, tracking_em or color is written as
// null. The keys have to stay in line with character_format_descriptor in paragraph_json.cpp,
// which lists the same names in the same order and omits them under the same condition.
WriteStatus write_json(Writer& w, const CharacterFormat& f) {
  return RecordWriter(w)
      .field_if_set("character_style_id", f.character_style_id)
      .field_if_set("font_family", f.font_family)
      .field_if_set("font_size_pt", f.font_size_pt)
      .field_if_set("font_scale", f.font_scale)
      .field_if_set("font_weight", f.font_weight)
      .field_if_set("italic", f.italic)
      .field_if_set("underline", f.underline)
      .field_if_set("tracking_em", f.tracking_em)
      .field_if_set("color", f.color)
      .field_if_set("baseline_shift_pt", f.baseline_shift_pt)
      .field_if_set("masoretic_variant", f.masoretic_variant)
      .field_if_set("opentype_features", f.opentype_features)
      .field_if_set("link_url", f.link_url)
      .end();
}

}  // namespace vmr::core
