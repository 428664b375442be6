/*
 * Describes how the style records map to JSON. For each record a descriptor lists the fields with
 * their keys, whether they must be given, and how an unset value is written. Each table is a
 * function-local static, built on the first call and handed out by reference, so callers share one
 * copy and concurrent first calls wait for its construction. The order of entries is part of the
 * format, because a record may also come as an array whose elements are matched by position.
 */
#include "vmr/core/styles_json.hpp"

namespace vmr::core {

using json::defaulted;
using json::optional;
using json::required;

// Both members are required: a tag without a value is refused rather than given a default value.
const json::RecordDescriptor<OpenTypeFeatureSetting>& opentype_feature_descriptor() {
  using R = OpenTypeFeatureSetting;
  // The quoted type name is worded for error messages; the anchor records use the same form, as in
  // "invalid length 2, expected struct TextAnchor with 3 elements". Changing the string changes
  // what a reader of bad input is told.
  static const json::RecordDescriptor<R> d("struct OpenTypeFeatureSetting",
                                           {
                                               required<&R::tag>("tag"),
                                               required<&R::value>("value"),
                                           });
  return d;
}

// A drop cap can be given by enabled alone, the other members falling back to defaults. The font
// family and font size are left out of the output when unset, so that their absence survives a
// round trip instead of turning into a concrete value.
const json::RecordDescriptor<DropCapConfig>& drop_cap_descriptor() {
  using R = DropCapConfig;
  static const json::RecordDescriptor<R> d(
      "struct DropCapConfig", {
                                  required<&R::enabled>("enabled"),
                                  defaulted<&R::lines>("lines"),
                                  defaulted<&R::characters_count>("characters_count"),
                                  defaulted<&R::whole_word>("whole_word"),
                                  defaulted<&R::font_family>("font_family").omit_when_absent(),
                                  defaulted<&R::font_weight>("font_weight"),
                                  defaulted<&R::margin_pt>("margin_pt"),
                                  defaulted<&R::font_size_pt>("font_size_pt").omit_when_absent(),
                              });
  return d;
}

// Here too enabled must be stated even when the rest is left to defaults, so an empty object is
// not a valid setting.
const json::RecordDescriptor<OpticalMarginConfig>& optical_margin_descriptor() {
  using R = OpticalMarginConfig;
  static const json::RecordDescriptor<R> d(
      "struct OpticalMarginConfig", {
                                        required<&R::enabled>("enabled"),
                                        defaulted<&R::factor>("factor"),
                                        defaulted<&R::protrude_punctuation>("protrude_punctuation"),
                                        defaulted<&R::protrude_glyphs>("protrude_glyphs"),
                                    });
  return d;
}

// No member is required, so an empty object is a constraint made of defaults. That differs from
// having no constraint, which the paragraph style expresses by leaving the whole key out.
const json::RecordDescriptor<LastLineConstraintConfig>& last_line_constraint_descriptor() {
  using R = LastLineConstraintConfig;
  static const json::RecordDescriptor<R> d("struct LastLineConstraintConfig",
                                           {
                                               defaulted<&R::min_width_pt>("min_width_pt"),
                                               defaulted<&R::min_width_ratio>("min_width_ratio"),
                                               defaulted<&R::min_words>("min_words"),
                                               defaulted<&R::balance_slack>("balance_slack"),
                                           });
  return d;
}

// The five entries marked omit_when_absent are the ones apply_style_patch treats as optional
// targets: direction, drop_cap, optical_margin, last_line_constraint and opentype_features.
// Leaving their keys out keeps "not set" distinct from a set value. The other defaulted entries,
// such as font_weight, may be missing from the input but have no such unset state to preserve.
const json::RecordDescriptor<ParagraphStyle>& paragraph_style_descriptor() {
  using R = ParagraphStyle;
  // Defaulted entries stand between required ones, so an array cannot skip them: font_weight is
  // the fourth element and must be present for the fifth to be read as font_size_pt. Putting a new
  // field anywhere but at the end gives later elements of existing arrays another meaning.
  static const json::RecordDescriptor<R> d(
      "struct ParagraphStyle",
      {
          required<&R::id>("id"),
          required<&R::name>("name"),
          required<&R::font_family>("font_family"),
          defaulted<&R::font_weight>("font_weight"),
          required<&R::font_size_pt>("font_size_pt"),
          required<&R::line_height_pt>("line_height_pt"),
          required<&R::space_before_pt>("space_before_pt"),
          required<&R::space_after_pt>("space_after_pt"),
          required<&R::first_line_indent_pt>("first_line_indent_pt"),
          defaulted<&R::indent_start_pt>("indent_start_pt"),
          defaulted<&R::indent_end_pt>("indent_end_pt"),
          defaulted<&R::direction>("direction").omit_when_absent(),
          required<&R::alignment>("alignment"),
          required<&R::ahalterm_stretch>("ahalterm_stretch"),
          required<&R::color>("color"),
          required<&R::keep_with_next>("keep_with_next"),
          required<&R::orphan_control>("orphan_control"),
          required<&R::widow_control>("widow_control"),
          defaulted<&R::force_odd_page>("force_odd_page"),
          defaulted<&R::break_before>("break_before"),
          defaulted<&R::drop_cap>("drop_cap").omit_when_absent(),
          defaulted<&R::optical_margin>("optical_margin").omit_when_absent(),
          defaulted<&R::last_line_constraint>("last_line_constraint").omit_when_absent(),
          defaulted<&R::opentype_features>("opentype_features").omit_when_absent(),
          defaulted<&R::column_span>("column_span"),
      });
  return d;
}

// With the style patch, the one record that writes its absent values as null.
// Its array form has every element but font_scale's: an array that stops
// before font_scale is short for bold, the field after it.
const json::RecordDescriptor<CharacterStyle>& character_style_descriptor() {
  using R = CharacterStyle;
  // A style with nothing set beyond id and name is written with eleven keys: those two and nine
  // nulls, font_scale being left out. For bold the null matters, since character_style_to_format
  // turns false into weight 400 but leaves the weight open when bold is unset.
  static const json::RecordDescriptor<R> d(
      "struct CharacterStyle",
      {
          required<&R::id>("id"),
          required<&R::name>("name"),
          optional<&R::font_family>("font_family").null_when_absent(),
          optional<&R::font_size_pt>("font_size_pt").null_when_absent(),
          defaulted<&R::font_scale>("font_scale").omit_when_absent(),
          optional<&R::bold>("bold").null_when_absent(),
          optional<&R::italic>("italic").null_when_absent(),
          optional<&R::tracking_em>("tracking_em").null_when_absent(),
          optional<&R::color>("color").null_when_absent(),
          optional<&R::baseline_shift_pt>("baseline_shift_pt").null_when_absent(),
          optional<&R::masoretic_variant>("masoretic_variant").null_when_absent(),
          optional<&R::opentype_features>("opentype_features").null_when_absent(),
      });
  return d;
}

// The first six keys are always written, null when unset, and must stand in
// the array form; the rest are written only when set and may be left off.
const json::RecordDescriptor<StylePatch>& style_patch_descriptor() {
  using R = StylePatch;
  // An empty patch is written as six nulls; one that sets just space_after_pt adds that single key
  // to them. The entry for tracking_em keeps the value in the data although apply_style_patch
  // gives it no effect on a paragraph. A new field needs an entry here and a line in
  // apply_style_patch, or it is either lost in storage or stored without effect.
  static const json::RecordDescriptor<R> d(
      "struct StylePatch",
      {
          optional<&R::font_family>("font_family").null_when_absent(),
          optional<&R::font_size_pt>("font_size_pt").null_when_absent(),
          optional<&R::line_height_pt>("line_height_pt").null_when_absent(),
          optional<&R::alignment>("alignment").null_when_absent(),
          optional<&R::tracking_em>("tracking_em").null_when_absent(),
          optional<&R::color>("color").null_when_absent(),
          defaulted<&R::font_weight>("font_weight").omit_when_absent(),
          defaulted<&R::space_before_pt>("space_before_pt").omit_when_absent(),
          defaulted<&R::space_after_pt>("space_after_pt").omit_when_absent(),
          defaulted<&R::first_line_indent_pt>("first_line_indent_pt").omit_when_absent(),
          defaulted<&R::indent_start_pt>("indent_start_pt").omit_when_absent(),
          defaulted<&R::indent_end_pt>("indent_end_pt").omit_when_absent(),
          defaulted<&R::direction>("direction").omit_when_absent(),
          defaulted<&R::drop_cap>("drop_cap").omit_when_absent(),
          defaulted<&R::optical_margin>("optical_margin").omit_when_absent(),
          defaulted<&R::last_line_constraint>("last_line_constraint").omit_when_absent(),
          defaulted<&R::opentype_features>("opentype_features").omit_when_absent(),
          defaulted<&R::force_odd_page>("force_odd_page").omit_when_absent(),
          defaulted<&R::break_before>("break_before").omit_when_absent(),
          defaulted<&R::column_span>("column_span").omit_when_absent(),
      });
  return d;
}

}  // namespace vmr::core
