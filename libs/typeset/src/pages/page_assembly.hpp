#pragma once
// Page assembly on the continuous path: single-column text becomes page-break
// blocks (with each paragraph's named style, its overrides and its section's
// start rules), is cut into pages, and the paragraphs' images and ornaments
// are placed where their attachment lines landed. Also the one-frame page
// every path makes, and the items column filling works on.
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pages/column_fill.hpp"
#include "pages/page_rules.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// One laid-out paragraph of the continuous path; its record and flow id are
// borrowed for the length of the run.
struct ParagraphLines {
  std::vector<LineLayout> lines;
  const PreparedParagraph* prepared = nullptr;
  std::size_t section_index = 0;
  std::size_t paragraph_index = 0;  // position in its flow
  std::string_view flow_id;
};

// Every paragraph that has an image or an ornament, by id.
using AttachmentMap = std::unordered_map<core::Ulid, const core::ParagraphNode*, UlidKeyedHash>;

struct AssemblyRun {
  std::size_t first_page = 1;
  bool sections_start_on_odd_page = false;
  const AttachmentMap* attachments = nullptr;  // may be null: nothing to place
  bool rtl = true;
};

// Pages in order, from run.first_page on (which decides their sides and frame
// names; they are numbered when the document's pages are joined); paragraphs
// without lines give no page.
std::vector<PageLayout> assemble_pages(const TypesetEngine& engine,
                                       const core::DocumentRoot& document,
                                       std::vector<ParagraphLines> paragraphs,
                                       const AssemblyRun& run);

// One page with a single frame "frame_{page}_{flow}" of the given lines,
// its inside margin on the binding side of a book read in that direction.
PageLayout make_page(const TypesetEngine& engine, std::size_t page_number, float used_height,
                     std::vector<LineLayout> lines, std::optional<BreakToken> break_token,
                     std::string_view flow_id, bool rtl = false);

// A blank page of the engine's page size.
PageLayout blank_page(const TypesetEngine& engine);

// One item per line, in paragraph and line order; the lines move into the
// items.
std::vector<ColumnFlowItem> column_flow_items(std::vector<LaidOutParagraph> paragraphs);

}  // namespace vmr::typeset
