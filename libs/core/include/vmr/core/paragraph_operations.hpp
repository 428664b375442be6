#pragma once
// The flow look-up and ordered insertion behind the transaction operations
// that insert, delete, split and merge paragraphs.
#include <string_view>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/core/document_error.hpp"

namespace vmr::core {

// The first section with the id and, in it, the first flow with the id.
// NodeNotFound names the section id, FlowNotFound the flow id.
DocResult<Flow*> find_flow_mut(std::vector<SectionNode>& sections, const Ulid& section_id,
                               std::string_view flow_id);

// Directly after the last paragraph whose index is <= the new one's when the
// flow is in index order; else appended and the flow stably sorted by index.
void insert_paragraph_ordered(Flow& flow, ParagraphNode paragraph);

}  // namespace vmr::core
