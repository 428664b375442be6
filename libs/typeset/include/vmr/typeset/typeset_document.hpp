#pragma once
// The one call through which a whole document becomes its pages: sections of
// running text are laid out in two parallel batches through the paragraph
// cache and cut into pages (single-column text by page assembly, sections in
// columns by the column section pagination), sections with commentaries by
// the multi-flow layout; the pages of all sections are joined with
// continuous indices and Hebrew folios.
#include <cstdint>
#include <string_view>
#include <vector>

#include "vmr/base/error.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

enum class SectionMode : std::uint8_t { Plain, Columns, MultiFlow };

struct SectionPlan {
  SectionMode mode = SectionMode::Plain;
  std::size_t column_count = 1;  // 1 to 6
};

// How the section is set on the general path.
SectionPlan plan_section(const core::DocumentRoot& document, const core::SectionNode& section);

// Runs on the engine itself when the document's millimetre page settings
// change nothing, else on a temporary engine that is dropped afterwards.
// Every document gets pages (degenerate input a neutral result); it never fails.
std::vector<PageLayout> typeset_document(const TypesetEngine& engine,
                                         const core::DocumentRoot& document);

// The pipeline on the given engine; a document that yields nothing still
// gets one page.
std::vector<PageLayout> run_layout_pipeline(const TypesetEngine& engine,
                                            const core::DocumentRoot& document);

}  // namespace vmr::typeset
