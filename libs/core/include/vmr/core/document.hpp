/*
 * Holds a document as plain values: the root contains its metadata, styles and sections, and each
 * section contains its flows and column settings. Nothing here checks the fields marked required;
 * a default-constructed record just has empty texts, empty lists and, where it has one, a zero id,
 * so the code that builds it must fill them. The defaulted comparisons take in every member, so a
 * new field counts towards equality at once.
 */
#pragma once
// The document root, its metadata and its sections.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/core/anchors.hpp"
#include "vmr/core/apparatus.hpp"
#include "vmr/core/cross_reference.hpp"
#include "vmr/core/dependency_tracker.hpp"
#include "vmr/core/enums.hpp"
#include "vmr/core/grep_rule.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/outline.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"

namespace vmr::core {

struct DocumentMetadata {
  std::string title;                            // required
  std::string author;                           // required
  Direction progression = Direction::Rtl;       // required
  std::string primary_language;                 // required
  std::string schema_version;                   // required
  // The front end's settings, held as read (object members sorted by key bytes).
  std::optional<nlohmann::json> document_settings;
  friend bool operator==(const DocumentMetadata&, const DocumentMetadata&) = default;
};

struct SectionNode {
  Ulid id;                 // required
  std::string name;        // required
  std::string page_style;  // required
  std::vector<Flow> flows;  // required
  std::optional<std::string> layout_kind;
  std::optional<std::vector<float>> column_proportions;
  std::optional<std::string> expansion_flow_id;
  MultiFlowAnchorMap anchors;
  bool start_on_odd_page = false;
  PageBreakMode page_break_mode = PageBreakMode::Auto;
  // An absent count and a stored 1 both mean one column, yet two sections that differ only in this
  // compare unequal.
  std::optional<std::size_t> column_count;  // none: one column
  std::optional<float> column_gutter_pt;
  ColumnDistribution column_distribution = ColumnDistribution::Balanced;
  bool draw_column_rule = false;
  // Floats compare by value, so a NaN gutter or proportion makes a section unequal even to itself;
  // an absent column_proportions also differs from an empty list.
  friend bool operator==(const SectionNode&, const SectionNode&) = default;
};

struct DocumentRoot {
  Ulid id;                                        // required
  DocumentMetadata metadata;                      // required
  std::vector<ParagraphStyle> paragraph_styles;   // required
  std::vector<CharacterStyle> character_styles;   // required
  std::vector<SectionNode> sections;              // required; document order
  std::optional<DocumentOutline> outline;
  std::optional<CrossReferenceRegistry> cross_references;
  std::optional<RunningHeaderConfig> running_header;
  std::optional<FootnoteApparatusConfig> footnote_apparatus;  // consulted after footnote_apparatuses
  std::vector<FootnoteApparatusConfig> footnote_apparatuses;
  std::vector<GrepRule> grep_rules;
  std::optional<DocumentDependencyTracker> dependency_tracker;
  std::optional<MultiFlowAnchorMap> multi_flow_anchors;
  // Lists compare in order: the same styles listed in another order make two roots unequal.
  friend bool operator==(const DocumentRoot&, const DocumentRoot&) = default;
};

}  // namespace vmr::core
