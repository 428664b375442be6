#pragma once
// Flows, paragraphs and what a paragraph carries: formatted spans, layout
// locks, an image or an ornament. Fields are in declaration order; fields
// marked "required" have no default in the JSON form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vmr/core/color.hpp"
#include "vmr/core/enums.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/numbering.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/core/styles.hpp"

namespace vmr::core {

// A heading level; Custom carries the name of a level of its own.
struct HeadingLevel {
  enum class Kind : std::uint8_t { Volume, Part, Chapter, Section, Subsection, Clause, Custom };
  Kind kind = Kind::Volume;
  std::string custom;  // Custom only
  friend bool operator==(const HeadingLevel&, const HeadingLevel&) = default;
};

// Character formatting of a span or of a GREP rule: every field optional, an
// absent field sets nothing. There is no bold flag; weight is font_weight.
struct CharacterFormat {
  std::optional<std::string> character_style_id;
  std::optional<std::string> font_family;
  std::optional<float> font_size_pt;
  std::optional<float> font_scale;
  std::optional<std::uint16_t> font_weight;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<float> tracking_em;
  std::optional<Color> color;
  std::optional<float> baseline_shift_pt;
  std::optional<MasoreticVariant> masoretic_variant;  // none is not Regular
  std::optional<FeatureSettings> opentype_features;
  std::optional<std::string> link_url;
  // Format equality: floats compare as numbers (NaN never equal, 0 == -0).
  friend bool operator==(const CharacterFormat&, const CharacterFormat&) = default;
};

// Offsets count Unicode scalar values of the paragraph text; [start, end).
struct TextSpan {
  std::size_t start = 0;    // required
  std::size_t end = 0;      // required
  CharacterFormat format;   // required (though every field may be absent)
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

struct LayoutLockOverrides {
  bool keep_lines_together = false;
  bool force_page_break_before = false;
  bool force_page_break_after = false;
  bool force_odd_page_break_before = false;
  PageBreakMode page_break_mode = PageBreakMode::Auto;
  std::vector<std::size_t> locked_line_breaks;
  float manual_leading_offset_pt = 0.0f;
  bool is_frozen = false;
  friend bool operator==(const LayoutLockOverrides&, const LayoutLockOverrides&) = default;
};

struct ImageAttachment {
  std::string asset_path;                 // required
  float width_pt = 0.0f;                  // required
  float height_pt = 0.0f;                 // required
  std::uint32_t intrinsic_width_px = 0;   // required
  std::uint32_t intrinsic_height_px = 0;  // required
  Alignment alignment = Alignment::Justified;
  std::optional<std::string> caption;
  friend bool operator==(const ImageAttachment&, const ImageAttachment&) = default;
};

struct OrnamentRef {
  std::string ornament_id;  // required
  std::optional<std::string> asset_path;
  float width_pt = 0.0f;   // required
  float height_pt = 0.0f;  // required
  std::optional<Color> color;
  OrnamentPosition placement = OrnamentPosition::AfterParagraph;
  friend bool operator==(const OrnamentRef&, const OrnamentRef&) = default;
};

struct ParagraphNode {
  Ulid id;               // required; unique in the document
  OrderKey index;        // required
  std::string style_id;  // required
  std::string text;      // required
  std::vector<StylePatch> style_patches;
  std::vector<TextSpan> spans;  // kept well-formed (see span_list.hpp)
  std::optional<LayoutLockOverrides> overrides;
  std::optional<HeadingLevel> heading_level;
  std::optional<NumberingScheme> numbering_scheme;
  std::optional<std::string> number_label;
  std::optional<ImageAttachment> image;
  std::optional<OrnamentRef> ornament;
  friend bool operator==(const ParagraphNode&, const ParagraphNode&) = default;
};

struct Flow {
  std::string id;                       // required; "main", a commentary name, "notes"...
  FlowType flow_type = FlowType::Main;  // required
  std::vector<ParagraphNode> paragraphs;  // required; reading order
  std::optional<float> width_ratio;
  std::optional<std::string> placement_role;
  friend bool operator==(const Flow&, const Flow&) = default;
};

}  // namespace vmr::core

VMR_CORE_ENUM_NAMES(vmr::core::HeadingLevel::Kind, "Volume", "Part", "Chapter", "Section", "Subsection", "Clause",
                    "Custom");
