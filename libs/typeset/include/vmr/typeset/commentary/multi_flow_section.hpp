#pragma once
// Sections with several text flows (a main text with its commentaries beside
// it and footnote flows at its foot) laid out page by page: the section is
// classified and given a page template, every paragraph of every flow is set
// once at its column's width (through the paragraph cache), and pages are
// made one by one until every flow is used up.
#include <span>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/typeset/commentary/page_template.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/records/page_setup.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// The pages of the document's sections gathered into one, numbered from page
// index 0. Never fails and never returns an empty list. Lines the pages
// cannot hold are reported by a Warning diagnostic on the last page.
std::vector<PageLayout> layout_section(const TypesetEngine& engine,
                                       const core::DocumentRoot& document);

// The same for the sections given in place of the document's own (one
// section of a larger document, without copying it out).
std::vector<PageLayout> layout_section(const TypesetEngine& engine,
                                       const core::DocumentRoot& document,
                                       std::span<const core::SectionNode> sections);

// The section's page template: the classifier's layout, else a template of
// custom constraints over all its flows, else one frame per flow.
PageTemplate section_page_template(const core::SectionNode& section, const PageSetup& setup);

// Code of the warning for lines that no page holds.
inline constexpr const char* kMultiFlowLinesUnplaced = "MULTI_FLOW_LINES_UNPLACED";

}  // namespace vmr::typeset
