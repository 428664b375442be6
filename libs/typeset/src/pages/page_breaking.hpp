#pragma once
// Cutting single-column running text into pages: every line is a block that
// knows its place in its paragraph, its spacing and its keep and break
// requests; each page is decided greedily from the top by a fill cost and
// fixed penalties among the latest candidates, and a blank page is put before
// a paragraph that must begin on an odd page.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

struct PageBreakSettings {
  std::size_t lookback = 8;  // latest candidates among which a break is chosen
  float content_height = 0;  // points available for text on a page
  // The text goes on past the blocks: the page that would end with the last
  // block, whose choice may change with what follows, is not made.
  bool open_end = false;
};

struct PageBreakBlock {
  LineLayout line;
  BreakToken token;  // of a page that begins with this line
  std::size_t line_index = 0;
  std::size_t line_count = 0;
  float space_before_pt = 0;  // on a paragraph's first line, or its image line below its text
  float space_after_pt = 0;   // carried, not read here
  bool keep_with_next = false;
  bool break_before = false;
  bool break_after = false;
  bool keep_together = false;
  bool starts_on_odd_page = false;
  bool starts_on_even_page = false;
  std::uint8_t orphans = 2;
  std::uint8_t widows = 2;
};

struct PagePlan {
  std::optional<BreakToken> break_token;  // the next page's first block; none on the last
  std::vector<LineLayout> lines;          // positioned, line_index numbered on the page
  float used_height = 0;
  bool is_blank = false;
  bool open = false;  // the page left unmade at an open end: no lines, its blocks untouched
  std::size_t first_block = 0;   // the block the page was decided from
  std::size_t examined_end = 0;  // one past the last block the decision read
};

// Asked with a page's first block and its page number before the page is
// decided (before any blank page in front of it); true ends the plans there.
using StopBefore = std::function<bool(std::size_t block, std::size_t page_number)>;

// The k-th plan is page number first_page + k; only its parity is read.
// Never fails; no blocks give no plans. The blocks' lines move into the
// plans, so that a book's glyphs are not copied once more.
std::vector<PagePlan> choose_page_breaks(const PageBreakSettings& settings,
                                         std::vector<PageBreakBlock> blocks,
                                         std::size_t first_page,
                                         const StopBefore& stop_before = {});

// The same over blocks the caller keeps: the lines of the pages made move
// out of them, those of a page left open stay.
std::vector<PagePlan> choose_page_breaks_in_place(const PageBreakSettings& settings,
                                                  std::span<PageBreakBlock> blocks,
                                                  std::size_t first_page,
                                                  const StopBefore& stop_before = {});

}  // namespace vmr::typeset
