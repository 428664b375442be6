#pragma once
// Commentary anchors: linking each commentary paragraph to the main-text
// paragraph that holds its lemma (the opening catchword of the comment), the
// anchor map's insert and look-up operations, and the choice of a section's
// main flow and of a footnote apparatus by name.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/anchors.hpp"
#include "vmr/core/document.hpp"

namespace vmr::core {

// The Hebrew words of a text: only the letters alef..tav survive (points,
// cantillation, the maqaf, punctuation, digits and Latin letters are removed
// without leaving a gap), split at Unicode white space.
std::vector<std::string> split_words(std::string_view text);

// The lemma of a commentary paragraph: the Hebrew words of its first <b> or
// <strong> pair, else those before the first ':', '-', em dash or '.' when
// they are one to six, else its first three Hebrew words. Empty: no lemma.
std::vector<std::string> commentary_lemma(std::string_view text);

// Anchors each commentary paragraph on the main paragraph, from the anchor of
// the flow's comment before it on, that holds the most of its lemma's opening
// words in a row (the earliest of equals); a lemma found nowhere from there
// takes the anchor of the comment before. A flow's first anchored comment is
// looked for from the first main paragraph; before it, a lemma found nowhere
// gets no anchor.
MultiFlowAnchorMap build_multi_flow_anchors(const Flow& primary,
                                            std::span<const Flow> commentaries);

// The anchors a section is laid out with: the document's and the section's,
// or, when they hold none, those built from the lemmas of the section's
// other flows in the flow `primary_flow_id`.
MultiFlowAnchorMap section_anchor_map(const DocumentRoot& document, const SectionNode& section,
                                      std::string_view primary_flow_id);

void insert_anchor_definition(MultiFlowAnchorMap& map, AnchorDefinition definition);
void insert_commentary_link(MultiFlowAnchorMap& map, CommentaryLink link);

const AnchorDefinition* anchor_for_commentary_node(const MultiFlowAnchorMap& map,
                                                   const Ulid& commentary_node);
std::vector<const CommentaryLink*> commentaries_for_primary_node(const MultiFlowAnchorMap& map,
                                                                 const Ulid& primary_node);

// The first flow whose id is "main" or "gemara" or whose type is Main.
const Flow* primary_flow(const SectionNode& section);

// "main": the id of a main flow that the typesetter makes itself.
std::string_view main_flow_id();

// A listed apparatus by id or flow id, else the single legacy apparatus by
// id, flow id, or the names "notes" and "footnote".
std::optional<FootnoteApparatusConfig> find_footnote_apparatus(const DocumentRoot& document,
                                                               std::string_view name);

}  // namespace vmr::core
