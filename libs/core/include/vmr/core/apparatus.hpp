#pragma once
// Page furniture: footnote apparatuses and running headers.
#include <cstdint>
#include <optional>
#include <string>

#include "vmr/core/enums.hpp"
#include "vmr/core/numbering.hpp"
#include "vmr/core/paragraph.hpp"

namespace vmr::core {

// 18 fields; six required (numbering_scheme, scope, continuous_numbering,
// separator_rule_width_pt, space_above_pt, max_band_height_ratio).
struct FootnoteApparatusConfig {
  std::string id = "footnote";
  std::optional<std::string> title;
  std::optional<std::string> flow_id;  // absent means no flow named, not "footnote"
  std::uint32_t columns = 1;
  float column_gap_pt = 12.0f;
  std::optional<std::string> style_id;
  std::optional<std::string> marker_prefix;
  std::optional<std::string> marker_suffix;
  NumberingScheme numbering_scheme;                    // required
  NumberingScope scope = NumberingScope::ContinuousBook;  // required
  bool continuous_numbering = false;                   // required
  float separator_rule_width_pt = 0.0f;                // required
  float separator_length_ratio = 0.33f;
  float space_above_pt = 0.0f;         // required
  float max_band_height_ratio = 0.0f;  // required
  std::optional<std::string> font_family;
  std::optional<float> font_size_pt;
  std::optional<float> line_height_pt;
  friend bool operator==(const FootnoteApparatusConfig&, const FootnoteApparatusConfig&) = default;
};

// What a running head shows. `text` is the Static text or the separator of
// FirstAndLastMarkerRange; `level` is the OutlineLevelTitle level.
struct HeaderExtractionRule {
  enum class Kind : std::uint8_t {
    Static,
    DocumentTitle,
    CurrentSectionTitle,
    OutlineLevelTitle,
    FirstMarkerOnPage,
    LastMarkerOnPage,
    FirstAndLastMarkerRange,
  };
  Kind kind = Kind::Static;
  std::string text;
  HeadingLevel level;
  friend bool operator==(const HeaderExtractionRule&, const HeaderExtractionRule&) = default;
};

// All eight fields are required.
struct RunningHeaderConfig {
  HeaderExtractionRule recto_rule;
  HeaderExtractionRule verso_rule;
  FolioPosition recto_folio = FolioPosition::OuterMargin;
  FolioPosition verso_folio = FolioPosition::OuterMargin;
  NumberingScheme numbering_scheme;
  std::string style_id;
  bool suppress_on_first_page_of_section = false;
  float height_pt = 0.0f;
  friend bool operator==(const RunningHeaderConfig&, const RunningHeaderConfig&) = default;
};

}  // namespace vmr::core

VMR_CORE_ENUM_NAMES(vmr::core::HeaderExtractionRule::Kind, "Static", "DocumentTitle", "CurrentSectionTitle",
                    "OutlineLevelTitle", "FirstMarkerOnPage", "LastMarkerOnPage", "FirstAndLastMarkerRange");
