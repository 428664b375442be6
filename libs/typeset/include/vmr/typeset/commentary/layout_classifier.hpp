#pragma once
// Which page layout a multi-flow section is set in: a summary of each flow
// (its kind, the author's placement, how much text it holds, its well-known
// name), the section's explicit layout hint when it names a known layout,
// and otherwise fixed structural rules over the summaries.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vmr/core/document.hpp"

namespace vmr::typeset {

enum class PlacementRole { Primary, InnerSpine, OuterMargin, BottomBand, Other };

// The role a flow's placement text names; trimmed and lower-cased first.
PlacementRole parse_placement_role(std::string_view text);

struct FlowSummary {
  std::optional<PlacementRole> role;
  std::size_t index = 0;
  std::string flow_id;
  std::optional<float> width_ratio;
  std::size_t paragraph_count = 0;
  std::size_t character_count = 0;  // Unicode scalar values of all paragraph texts
  bool is_empty = true;
  bool is_primary = false;
  bool is_footnote = false;
  bool is_inner = false;
  bool is_outer = false;
  core::FlowType flow_type = core::FlowType::Main;
  friend bool operator==(const FlowSummary&, const FlowSummary&) = default;
};

struct SectionStructure {
  std::string name;
  std::string page_style;
  std::vector<FlowSummary> flows;
  std::optional<std::string> layout_hint;
  std::optional<std::vector<float>> column_proportions;
  std::optional<std::string> expansion_flow_id;
};

struct SingleFlowLayout {
  std::string flow;
  friend bool operator==(const SingleFlowLayout&, const SingleFlowLayout&) = default;
};

struct ParallelColumnsLayout {
  std::vector<std::string> flows;
  std::optional<std::vector<float>> proportions;
  std::size_t columns = 0;
  friend bool operator==(const ParallelColumnsLayout&, const ParallelColumnsLayout&) = default;
};

// The main text with an inner commentary on the spine side and an outer one
// on the margin side; the expansion flow may run on past the others.
struct TzuratHaDafLayout {
  std::string main_flow;
  std::optional<std::string> inner_flow;
  std::optional<std::string> outer_flow;
  std::optional<std::string> expansion_flow;
  bool footnote_band = false;
  friend bool operator==(const TzuratHaDafLayout&, const TzuratHaDafLayout&) = default;
};

struct FootnoteBandLayout {
  std::string primary_flow;
  std::string footnote_flow;
  std::vector<std::string> body_flows;
  friend bool operator==(const FootnoteBandLayout&, const FootnoteBandLayout&) = default;
};

struct CustomConstraintsLayout {
  std::vector<std::string> flows;
  friend bool operator==(const CustomConstraintsLayout&, const CustomConstraintsLayout&) = default;
};

// The alternative's index is the layout's variant number.
using LayoutKind = std::variant<SingleFlowLayout, ParallelColumnsLayout, TzuratHaDafLayout,
                                FootnoteBandLayout, CustomConstraintsLayout>;

enum class ClassificationBasis { ExplicitHint, Detected, Inferred, Fallback };

struct LayoutClassification {
  std::string rationale;
  std::vector<std::string> warnings;
  LayoutKind kind;
  ClassificationBasis basis = ClassificationBasis::Detected;
};

FlowSummary summarize_flow(const core::Flow& flow, std::size_t index);
SectionStructure summarize_section_structure(const core::SectionNode& section);

// The layout a hint keyword names over the section's flow ids; nothing for a
// word that is no keyword.
std::optional<LayoutKind> read_layout_hint(std::string_view hint,
                                           const std::vector<std::string>& flow_ids);

LayoutClassification classify_section_layout(const SectionStructure& structure);

std::string_view layout_kind_name(const LayoutKind& kind);
std::string_view classification_basis_name(ClassificationBasis basis);

}  // namespace vmr::typeset
