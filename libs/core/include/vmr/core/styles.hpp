#pragma once
// Named styles and the small configuration records they carry. Fields are in
// declaration order (the array order of the JSON readers and the key order of
// the writer); fields marked "required" have no default in the JSON form and
// are value-initialised here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vmr/core/color.hpp"
#include "vmr/core/enums.hpp"

namespace vmr::core {

struct OpenTypeFeatureSetting {
  std::string tag;         // required
  std::uint32_t value = 0;  // required; 0 off, 1 on
  friend bool operator==(const OpenTypeFeatureSetting&, const OpenTypeFeatureSetting&) = default;
};

using FeatureSettings = std::vector<OpenTypeFeatureSetting>;

struct DropCapConfig {
  bool enabled = false;  // required
  std::size_t lines = 3;
  std::size_t characters_count = 1;
  bool whole_word = true;
  std::optional<std::string> font_family;
  std::uint16_t font_weight = 700;
  float margin_pt = 6.0f;
  std::optional<float> font_size_pt;
  friend bool operator==(const DropCapConfig&, const DropCapConfig&) = default;
};

struct OpticalMarginConfig {
  bool enabled = false;  // required
  float factor = 1.0f;
  bool protrude_punctuation = true;
  bool protrude_glyphs = true;
  friend bool operator==(const OpticalMarginConfig&, const OpticalMarginConfig&) = default;
};

struct LastLineConstraintConfig {
  float min_width_pt = 0.0f;
  float min_width_ratio = 0.0f;
  std::size_t min_words = 0;
  bool balance_slack = false;
  friend bool operator==(const LastLineConstraintConfig&, const LastLineConstraintConfig&) = default;
};

// 25 fields, 14 required (checked by the readers in the order id, name,
// font_family, font_size_pt, line_height_pt, space_before_pt, space_after_pt,
// first_line_indent_pt, alignment, ahalterm_stretch, color, keep_with_next,
// orphan_control, widow_control).
struct ParagraphStyle {
  std::string id;           // required
  std::string name;         // required
  std::string font_family;  // required
  std::uint16_t font_weight = 400;
  float font_size_pt = 0.0f;          // required
  float line_height_pt = 0.0f;        // required
  float space_before_pt = 0.0f;       // required
  float space_after_pt = 0.0f;        // required
  float first_line_indent_pt = 0.0f;  // required
  float indent_start_pt = 0.0f;
  float indent_end_pt = 0.0f;
  std::optional<Direction> direction;
  Alignment alignment = Alignment::Right;                  // required
  AhaltermStretch ahalterm_stretch = AhaltermStretch::Off;  // required
  Color color;                                             // required
  bool keep_with_next = false;                             // required
  std::uint8_t orphan_control = 0;                         // required
  std::uint8_t widow_control = 0;                          // required
  bool force_odd_page = false;
  PageBreakMode break_before = PageBreakMode::Auto;
  std::optional<DropCapConfig> drop_cap;
  std::optional<OpticalMarginConfig> optical_margin;
  std::optional<LastLineConstraintConfig> last_line_constraint;
  std::optional<FeatureSettings> opentype_features;
  ColumnSpan column_span = ColumnSpan::SingleColumn;
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// 12 fields; only id and name are required.
struct CharacterStyle {
  std::string id;    // required
  std::string name;  // required
  std::optional<std::string> font_family;
  std::optional<float> font_size_pt;
  std::optional<float> font_scale;
  std::optional<bool> bold;  // becomes font weight 700 / 400 in a format
  std::optional<bool> italic;
  std::optional<float> tracking_em;
  std::optional<Color> color;
  std::optional<float> baseline_shift_pt;
  std::optional<MasoreticVariant> masoretic_variant;
  std::optional<FeatureSettings> opentype_features;
  friend bool operator==(const CharacterStyle&, const CharacterStyle&) = default;
};

// A partial override of a paragraph style: 20 optional fields, each replacing
// the style's field of the same name when set. It can set an optional field
// of the style but never clear it.
struct StylePatch {
  std::optional<std::string> font_family;
  std::optional<float> font_size_pt;
  std::optional<float> line_height_pt;
  std::optional<Alignment> alignment;
  std::optional<float> tracking_em;  // kept and written, never applied
  std::optional<Color> color;
  std::optional<std::uint16_t> font_weight;
  std::optional<float> space_before_pt;
  std::optional<float> space_after_pt;
  std::optional<float> first_line_indent_pt;
  std::optional<float> indent_start_pt;
  std::optional<float> indent_end_pt;
  std::optional<Direction> direction;
  std::optional<DropCapConfig> drop_cap;
  std::optional<OpticalMarginConfig> optical_margin;
  std::optional<LastLineConstraintConfig> last_line_constraint;
  std::optional<FeatureSettings> opentype_features;
  std::optional<bool> force_odd_page;
  std::optional<PageBreakMode> break_before;
  std::optional<ColumnSpan> column_span;
  friend bool operator==(const StylePatch&, const StylePatch&) = default;
};

}  // namespace vmr::core
