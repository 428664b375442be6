/*
 * Works out the style values in force for a paragraph or a character format by laying one layer
 * over another. A paragraph starts from a copy of its named style, or a built-in body style when
 * the name is unknown, and takes its patches in order, so a later patch wins. A character format
 * is laid over the named character style it refers to, field by field, its own values winning.
 * Unset std::optional values let the layer beneath show through.
 */
#include "vmr/core/style_resolution.hpp"

#include <algorithm>

namespace vmr::core {
namespace {

template <class T>
void set_if(T& target, const std::optional<T>& value) {
  if (value) target = *value;
}

// For targets that are themselves optional: an unset patch value keeps what the target holds, so a
// patch can set or replace such a field but cannot clear it.
template <class T>
void set_optional_if(std::optional<T>& target, const std::optional<T>& value) {
  if (value) target = value;
}

// Tests presence, not truth: an overlay holding false or 0 still beats a base of true or 12. The
// winning value is taken whole; nothing inside the two is combined.
template <class T>
std::optional<T> pick(const std::optional<T>& base, const std::optional<T>& overlay) {
  return overlay ? overlay : base;
}

}  // namespace

ParagraphStyle default_body_style() {
  ParagraphStyle s;
  s.id = "default-body";
  s.name = "גוף הטקסט";
  s.font_family = "Frank Ruhl Libre";
  s.font_weight = 400;
  s.font_size_pt = 11.0f;
  s.line_height_pt = 14.5f;
  s.space_before_pt = 0.0f;
  s.space_after_pt = 2.0f;
  s.first_line_indent_pt = 0.0f;
  s.indent_start_pt = 0.0f;
  s.indent_end_pt = 0.0f;
  s.alignment = Alignment::Justified;
  s.ahalterm_stretch = AhaltermStretch::AutoVariable;
  s.color = DeviceCmyk{0.0f, 0.0f, 0.0f, 1.0f};
  s.keep_with_next = false;
  s.orphan_control = 2;
  s.widow_control = 2;
  s.force_odd_page = false;
  s.break_before = PageBreakMode::Auto;
  s.column_span = ColumnSpan::SingleColumn;
  return s;
}

// Changes the style in place. The id, name, ahalterm_stretch, keep_with_next, orphan_control and
// widow_control are not patched, so they stay as the style beneath has them.
void apply_style_patch(ParagraphStyle& style, const StylePatch& patch) {
  set_if(style.font_family, patch.font_family);
  set_if(style.font_size_pt, patch.font_size_pt);
  set_if(style.line_height_pt, patch.line_height_pt);
  set_if(style.alignment, patch.alignment);
  // tracking_em: a paragraph style has no letter-spacing field.
  set_if(style.color, patch.color);
  set_if(style.font_weight, patch.font_weight);
  set_if(style.space_before_pt, patch.space_before_pt);
  set_if(style.space_after_pt, patch.space_after_pt);
  set_if(style.first_line_indent_pt, patch.first_line_indent_pt);
  set_if(style.indent_start_pt, patch.indent_start_pt);
  set_if(style.indent_end_pt, patch.indent_end_pt);
  set_optional_if(style.direction, patch.direction);
  set_optional_if(style.drop_cap, patch.drop_cap);
  set_optional_if(style.optical_margin, patch.optical_margin);
  set_optional_if(style.last_line_constraint, patch.last_line_constraint);
  set_optional_if(style.opentype_features, patch.opentype_features);
  // The target is a plain value here, so a patch holding false switches off what the named style
  // switched on.
  set_if(style.force_odd_page, patch.force_odd_page);
  set_if(style.break_before, patch.break_before);
  set_if(style.column_span, patch.column_span);
}

ParagraphStyle resolve_paragraph_style(const ParagraphNode& paragraph, std::span<const ParagraphStyle> styles) {
  const auto it = std::find_if(styles.begin(), styles.end(),
                               [&](const ParagraphStyle& s) { return s.id == paragraph.style_id; });
  // The copy keeps patches from reaching the shared style list. With a 12 pt style, a patch to 14
  // pt and then a patch of colour alone, the result is 14 pt in that colour.
  ParagraphStyle style = it != styles.end() ? *it : default_body_style();
  for (const StylePatch& patch : paragraph.style_patches) apply_style_patch(style, patch);
  return style;
}

CharacterFormat character_style_to_format(const CharacterStyle& style) {
  CharacterFormat f;
  f.character_style_id = style.id;
  f.font_family = style.font_family;
  f.font_size_pt = style.font_size_pt;
  f.font_scale = style.font_scale;
  // Three states: true gives 700, false an explicit 400, and unset leaves the weight open for
  // another layer.
  if (style.bold) f.font_weight = *style.bold ? 700 : 400;
  f.italic = style.italic;
  f.tracking_em = style.tracking_em;
  f.color = style.color;
  f.baseline_shift_pt = style.baseline_shift_pt;
  f.masoretic_variant = style.masoretic_variant;
  f.opentype_features = style.opentype_features;
  return f;
}

CharacterFormat merge_character_formats(const CharacterFormat& base, const CharacterFormat& overlay) {
  // Starts empty, so a field added to CharacterFormat needs its own line here or the merge drops
  // it.
  CharacterFormat f;
  f.character_style_id = pick(base.character_style_id, overlay.character_style_id);
  f.font_family = pick(base.font_family, overlay.font_family);
  f.font_size_pt = pick(base.font_size_pt, overlay.font_size_pt);
  f.font_scale = pick(base.font_scale, overlay.font_scale);
  f.font_weight = pick(base.font_weight, overlay.font_weight);
  f.italic = pick(base.italic, overlay.italic);
  f.underline = pick(base.underline, overlay.underline);
  f.tracking_em = pick(base.tracking_em, overlay.tracking_em);
  f.color = pick(base.color, overlay.color);
  f.baseline_shift_pt = pick(base.baseline_shift_pt, overlay.baseline_shift_pt);
  f.masoretic_variant = pick(base.masoretic_variant, overlay.masoretic_variant);
  f.opentype_features = pick(base.opentype_features, overlay.opentype_features);
  f.link_url = pick(base.link_url, overlay.link_url);
  return f;
}

CharacterFormat resolve_character_format(const CharacterFormat& format, std::span<const CharacterStyle> styles) {
  if (format.character_style_id) {
    const auto it = std::find_if(styles.begin(), styles.end(),
                                 [&](const CharacterStyle& s) { return s.id == *format.character_style_id; });
    // The style is the base and the format the overlay; swapped, local formatting would lose to
    // the named style. An unknown id falls through and returns the format as it came.
    if (it != styles.end()) return merge_character_formats(character_style_to_format(*it), format);
  }
  return format;
}

}  // namespace vmr::core
