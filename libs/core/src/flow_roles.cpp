/*
 * Decides from ids, roles and apparatus settings whether a flow counts as a footnote, and which
 * flow type a story name stands for.
 */
#include "vmr/core/flow_roles.hpp"

#include <algorithm>

#include "vmr/base/ascii.hpp"

namespace vmr::core {

// One sign is enough. The whole-id comparisons ignore case, but the search for "footnote" does
// not: it finds "my-footnotes" and misses "My-Footnotes".
bool is_classified_footnote(bool bottom_band_role, FlowType type, std::string_view flow_id) {
  return bottom_band_role || type == FlowType::Footnote ||
         equals_ascii_ignoring_case(flow_id, kNotesFlowId) ||
         equals_ascii_ignoring_case(flow_id, "heorot") ||
         flow_id.find("footnote") != std::string_view::npos;
}

FlowType story_flow_type(std::string_view story,
                         std::span<const FootnoteApparatusConfig> apparatuses) {
  // The fixed names are tested first, so an apparatus that reuses one of them does not turn that
  // flow into a footnote. Unrecognised names end as Main.
  if (story == kMainFlowId || story == kGemaraFlowId) return FlowType::Main;
  if (story == kRashiFlowId) return FlowType::CommentA;
  if (story == kTosafotFlowId) return FlowType::CommentB;
  if (story == kNotesFlowId || names_apparatus(apparatuses, story) || names_notes(story))
    return FlowType::Footnote;
  return FlowType::Main;
}

bool names_apparatus(std::span<const FootnoteApparatusConfig> apparatuses, std::string_view name) {
  return std::any_of(apparatuses.begin(), apparatuses.end(), [&](const FootnoteApparatusConfig& a) {
    // An apparatus answers to its own id and, when set, to its flow's id, both compared exactly.
    // An empty list matches nothing.
    return a.id == name || (a.flow_id && *a.flow_id == name);
  });
}

}  // namespace vmr::core
