/*
 * Cuts line blocks into pages in a single pass: each round walks forward from the page's first
 * block, records every place the page could end, picks one and starts the next page there. Pages
 * already planned are not revisited. The walk only measures; once the end is chosen,
 * position_lines runs the same placement arithmetic again and moves the lines into the plan. The
 * two must therefore stay in step: a change to spacing or drop-cap handling in one alone makes the
 * recorded height disagree with the placed lines.
 */
#include "pages/page_breaking.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace vmr::typeset {
namespace {

constexpr float kDropCapCost = 100000;
constexpr float kOrphanWidowPenalty = 8000;
constexpr float kKeepWithNextPenalty = 10000;
constexpr float kKeepTogetherPenalty = 25000;
constexpr float kBesideDropCapPenalty = 50000;
// Just under the smallest penalty, 8000, so a candidate passes this test only when it carries no
// penalty at all.
constexpr float kPenaltyFree = 7999;

// A possible page end. `end` counts blocks from the page's start and is not an index into all
// blocks; `cost` already includes `penalty`, which is kept apart so that choose can test it alone.
struct Candidate {
  std::size_t end = 0;
  float height = 0;
  float cost = 0;
  float penalty = 0;
};

// Where lines go on a page: the next line's top, the lowest drop-cap bottom
// of the current paragraph, and whether the last block was a drop cap.
struct Geometry {
  float cursor = 0;
  float hang = 0;
  bool previous_drop_cap = false;
  std::size_t drop_cap_paragraph = 0;

  // True just for the line directly after a drop cap of the same paragraph, since each ordinary
  // line clears the flag. Such a line starts level with the cap instead of below it.
  bool beside_drop_cap(const PageBreakBlock& block) const {
    return previous_drop_cap && drop_cap_paragraph == block.token.paragraph_index;
  }
};

// The cube makes small gaps nearly free: a half-empty page costs 12.5, one with a tenth left 0.1.
// The most a gap can cost is 100, so it cannot outweigh a penalty. Text 5 points too tall costs
// 10500, and an unusable content height makes every fill cost 0.
float fill_cost(float measured, float content_height) {
  if (!(std::isfinite(content_height) && content_height > 0)) return 0;
  if (measured > content_height) return (measured - content_height) * 100 + 10000;
  const float f = std::clamp((content_height - measured) / content_height, 0.0f, 1.0f);
  return 100 * f * f * f;
}

float line_penalty(const PageBreakBlock& block) {
  const std::size_t j = block.line_index + 1;
  float penalty = 0;
  if (j < block.line_count) {
    if (j < std::max<std::size_t>(block.orphans, 1)) penalty += kOrphanWidowPenalty;
    if (block.line_count - j < std::max<std::size_t>(block.widows, 1))
      penalty += kOrphanWidowPenalty;
    if (block.keep_together) penalty += kKeepTogetherPenalty;
  } else if (block.keep_with_next) {
    penalty += kKeepWithNextPenalty;
  }
  return penalty;
}

// Needs at least one candidate. When the walk ran out of blocks, all that is left goes on this
// page, so the last candidate wins whatever its penalty.
std::size_t choose(std::span<const Candidate> candidates, bool walked_to_end,
                   std::size_t lookback) {
  if (walked_to_end) return candidates.size() - 1;
  // With 30 candidates and a lookback of 8 the search starts at index 22. A lookback of 0 counts
  // as 1, leaving just the last candidate.
  const std::size_t from =
      candidates.size() > lookback ? candidates.size() - std::max<std::size_t>(lookback, 1) : 0;
  std::optional<std::size_t> best;
  for (std::size_t i = from; i < candidates.size(); ++i) {
    if (candidates[i].penalty < kPenaltyFree &&
        (!best || candidates[i].cost < candidates[*best].cost))
      best = i;
  }
  if (best) return *best;
  // Every end in the window is penalised, so the cheapest is taken, penalties included; on a tie
  // the earlier one stays.
  best = from;
  for (std::size_t i = from + 1; i < candidates.size(); ++i) {
    if (candidates[i].cost < candidates[*best].cost) best = i;
  }
  return *best;
}

// A line takes its space above when it opens its paragraph, or inside it
// when it is given one (an image below its paragraph's text).
bool spaced(const PageBreakBlock& block, bool opens) {
  return opens || block.line_index > 0;
}

// The page's lines at their places, numbered from the top of the page.
std::vector<LineLayout> position_lines(std::span<PageBreakBlock> page) {
  std::vector<LineLayout> lines;
  lines.reserve(page.size());
  Geometry g;
  for (std::size_t k = 0; k < page.size(); ++k) {
    PageBreakBlock& block = page[k];
    // Takes the line out of the caller's block, so this must run once per block and after the
    // page's end is settled.
    LineLayout line = std::move(block.line);
    line.line_index = k;
    if (line.is_drop_cap) {
      const float top = std::max(g.cursor, g.hang) + (k > 0 ? block.space_before_pt : 0.0f);
      const float own = line.baseline_y;
      // A baseline inside the cap's own box is kept; otherwise one is set at 0.78 of its height. A
      // 40-point cap at top 100 without a baseline gets 131.2.
      line.baseline_y = own > 0 && own <= line.height ? top + own : top + 0.78f * line.height;
      g.hang = std::max(g.hang, top + line.height);
      // The cursor stays at the cap's top, so that the next lines run beside it; `hang` remembers
      // how far down the cap reaches.
      g.cursor = top;
      g.previous_drop_cap = true;
      g.drop_cap_paragraph = block.token.paragraph_index;
    } else {
      const bool opens = block.line_index == 0 && !g.beside_drop_cap(block);
      // Space above is dropped for the first block of a page.
      const float space = spaced(block, opens) && k > 0 ? block.space_before_pt : 0.0f;
      const float base = opens ? std::max(g.cursor, g.hang) : g.cursor;
      g.cursor = base + space + line.height;
      line.baseline_y = g.cursor;
      if (block.line_index + 1 == block.line_count) {
        // A paragraph shorter than its cap still clears it: with a cap down to 40 and two lines of
        // 14, the next paragraph starts at 40, not 28.
        g.cursor = std::max(g.cursor, g.hang);
        g.hang = 0;
      }
      g.previous_drop_cap = false;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<PagePlan> choose_page_breaks(const PageBreakSettings& settings,
                                         std::vector<PageBreakBlock> blocks,
                                         std::size_t first_page,
                                         const StopBefore& stop_before) {
  return choose_page_breaks_in_place(settings, blocks, first_page, stop_before);
}

std::vector<PagePlan> choose_page_breaks_in_place(const PageBreakSettings& settings,
                                                  std::span<PageBreakBlock> blocks,
                                                  std::size_t first_page,
                                                  const StopBefore& stop_before) {
  std::vector<PagePlan> plans;
  const float content_height = settings.content_height;
  std::size_t start = 0;
  std::vector<Candidate> candidates;
  while (start < blocks.size()) {
    if (stop_before && stop_before(start, first_page + plans.size())) break;
    const PageBreakBlock& head = blocks[start];
    const bool next_is_even = (first_page + plans.size()) % 2 == 0;
    // Only a paragraph's first line can ask for a side, so its continuation on a later page brings
    // no blank. A paragraph that wants an odd page when page 4 is next gets a blank page 4 and
    // begins on page 5. `start` does not move, so the walk below still decides that page.
    if (head.line_index == 0 && ((head.starts_on_odd_page && next_is_even) ||
                                 (head.starts_on_even_page && !next_is_even))) {
      PagePlan blank;
      blank.is_blank = true;
      blank.first_block = start;
      blank.examined_end = start + 1;
      plans.push_back(std::move(blank));
    }

    candidates.clear();
    Geometry g;
    bool stopped = false;
    std::optional<std::size_t> forced;
    std::size_t examined = blocks.size();
    for (std::size_t j = 0; start + j < blocks.size(); ++j) {
      const PageBreakBlock& block = blocks[start + j];
      examined = start + j + 1;
      // The first block is exempt: its request is met by standing at the top of the page, and
      // stopping there would leave the page empty.
      if (j > 0 && block.line_index == 0 &&
          (block.break_before || block.starts_on_odd_page || block.starts_on_even_page)) {
        stopped = true;
        break;
      }
      const float height = block.line.height;
      if (block.line.is_drop_cap) {
        const float top = std::max(g.cursor, g.hang) + (j > 0 ? block.space_before_pt : 0.0f);
        const float bottom = top + height;
        // The first block is taken even when it is too tall, which guarantees that each page uses
        // up at least one block.
        if (j > 0 && bottom > content_height) {
          stopped = true;
          break;
        }
        g.cursor = top;
        g.previous_drop_cap = true;
        g.drop_cap_paragraph = block.token.paragraph_index;
        candidates.push_back(Candidate{j + 1, bottom, kDropCapCost, kDropCapCost});
        g.hang = std::max(g.hang, bottom);
        continue;
      }
      const bool opens = block.line_index == 0 && !g.beside_drop_cap(block);
      const float space = spaced(block, opens) && j > 0 ? block.space_before_pt : 0.0f;
      const float base = opens ? std::max(g.cursor, g.hang) : g.cursor;
      g.cursor = base + space + height;
      g.previous_drop_cap = false;
      const bool last = block.line_index + 1 == block.line_count;
      const float measured = last ? std::max(g.cursor, g.hang) : g.cursor;
      // The cap counts towards the height even while the text beside it is shorter.
      const float m = std::max(measured, g.hang);
      if (j > 0 && m > content_height) {
        stopped = true;
        break;
      }
      float penalty = line_penalty(block);
      float cost = fill_cost(m, content_height) + penalty;
      // Ending here would leave a cap hanging below its text with the paragraph unfinished. With a
      // cap down to 40 and lines of 14, an end after the first or second line is penalised, after
      // the third (42) it is not. The small tolerance absorbs rounding.
      if (!last && g.hang > measured + 0.001f) {
        cost += kBesideDropCapPenalty;
        penalty += kBesideDropCapPenalty;
      }
      candidates.push_back(Candidate{j + 1, m, cost, penalty});
      if (last) {
        if (block.break_after) {
          // A requested break after this paragraph bypasses choose, so neither penalties nor the
          // lookback can move it.
          forced = candidates.size() - 1;
          break;
        }
        g.cursor = std::max(g.cursor, g.hang);
        g.hang = 0;
      }
    }

    // The first block of a page is always accepted, so a stopped walk that
    // recorded nothing cannot happen; guard it all the same.
    if (candidates.empty()) candidates.push_back(Candidate{1, blocks[start].line.height, 0, 0});
    const Candidate& chosen =
        candidates[forced ? *forced : choose(candidates, !stopped, settings.lookback)];
    const std::size_t end = start + chosen.end;
    PagePlan plan;
    plan.first_block = start;
    // The block that stopped the walk counts as read, since its height or break request helped to
    // decide the page.
    plan.examined_end = stopped || forced ? examined : blocks.size();
    // Tested before position_lines runs, so the blocks keep their lines and the caller can decide
    // this page again from `first_block`.
    if (settings.open_end && end == blocks.size()) {
      plan.open = true;
      plans.push_back(std::move(plan));
      break;
    }
    if (end < blocks.size()) plan.break_token = blocks[end].token;
    plan.lines = position_lines(blocks.subspan(start, chosen.end));
    plan.used_height = chosen.height;
    plans.push_back(std::move(plan));
    start = end;
  }
  return plans;
}

}  // namespace vmr::typeset
