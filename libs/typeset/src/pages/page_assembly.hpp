#pragma once
// Page assembly on the continuous path: single-column text becomes page-break
// blocks (with each paragraph's named style, its overrides and its section's
// start rules), is cut into pages, and the paragraphs' images and ornaments
// are placed where their attachment lines landed. Also the one-frame page
// every path makes, and the items column filling works on.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pages/column_fill.hpp"
#include "pages/page_rules.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_document.hpp"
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

// A run taken up again part of the way: at a page start, to an early end.
struct AssemblyResume {
  // The run starts at a page start inside its first paragraph: the lines of
  // that paragraph before it are on earlier pages.
  std::size_t skip_lines = 0;
  // The paragraphs stop before the end of the running text: the last page,
  // whose break depends on what follows, is left out.
  bool ends_early = false;
  // The flow the run's frames are named after, when the run began before
  // these paragraphs; empty: the first paragraph's.
  std::string_view run_flow_id;
  // Asked with each page's start and number before the page is made; true
  // ends the run there.
  std::function<bool(const PagePosition&, std::size_t page_number)> stop_before;
};

struct AssembledPages {
  std::vector<PageLayout> pages;
  std::vector<PageMark> marks;  // one per page
  std::optional<PagePosition> stopped_at;  // where stop_before ended the run
  std::optional<PagePosition> resume_at;   // the start of the page left out at an early end
  // The paragraphs of the page left out, and those after it, with their
  // lines: the first one's lines before `open_skip` are on pages made.
  std::vector<ParagraphLines> open_tail;
  std::size_t open_skip = 0;
};

// Pages in order, from run.first_page on (which decides their sides and frame
// names; they are numbered when the document's pages are joined); paragraphs
// without lines give no page.
std::vector<PageLayout> assemble_pages(const TypesetEngine& engine,
                                       const core::DocumentRoot& document,
                                       std::vector<ParagraphLines> paragraphs,
                                       const AssemblyRun& run);

// assemble_pages with each page's mark and the place the run stopped.
AssembledPages assemble_marked_pages(const TypesetEngine& engine,
                                     const core::DocumentRoot& document,
                                     std::vector<ParagraphLines> paragraphs,
                                     const AssemblyRun& run, const AssemblyResume& resume = {});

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
