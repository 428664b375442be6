#pragma once
// Pagination of a section set in columns: runs of column text and paragraphs
// spanning all columns placed page by page, with the section's footnote
// lines gathered in a band at the foot of each page.
#include <cstddef>
#include <string_view>
#include <vector>

#include "pages/page_assembly.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// The space between columns when a section names none.
inline constexpr float kDefaultColumnGutterPt = 12;

struct ColumnSectionRun {
  std::size_t section_index = 0;
  std::size_t column_count = 1;  // 1 to 6
  std::vector<LineLayout> footnote_lines;
  std::string_view footnote_flow_id;  // empty: "notes"
  bool sections_start_on_odd_page = false;
  bool rtl = true;
  std::size_t first_page = 1;
};

// The section's pages, blank ones included; none for a section without body
// and footnote lines.
std::vector<PageLayout> paginate_column_section(const TypesetEngine& engine,
                                                const core::DocumentRoot& document,
                                                std::vector<ParagraphLines> paragraphs,
                                                ColumnSectionRun run);

}  // namespace vmr::typeset
