/*
 * Distributes a run of lines over the columns of a block and builds the frames, attachments and
 * diagnostics for them. Heights are summed as 64-bit thousandths of a point, so comparisons do not
 * drift as float sums would. fill_columns takes its breaks either from a sequential fill or from a
 * balancing pass, which tries a greedy split first and a bounded search when that is not good
 * enough. Prefix sums make the height of any range a constant-time lookup, and column_height and
 * the final placement loop must agree on which spaces count. lines_fitting_columns works from the
 * same sums to tell how many lines a set of columns can take.
 */
#include "pages/column_fill.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pages/attachment_placement.hpp"

namespace vmr::typeset {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kBalanceThreshold = 2000;  // 2.00 pt
// A plan that relaxes the widow and orphan rule must lower the spread by more than this, 1 pt, to
// be preferred.
constexpr std::int64_t kRelaxedAdvantage = 1000;
// Penalties are added to distances in thousandths of a point, so this one weighs as much as
// missing the target height by 100 pt.
constexpr std::int64_t kKeepWithNextPenalty = 100000;
constexpr std::int64_t kInnerBreakPenalty = 200;
constexpr std::int64_t kRelaxedBreakPenalty = 8000;
// Bounds the work of one search: at most this many nodes are entered, and at most kSearchChildren
// ends are followed from each.
constexpr std::size_t kSearchVisits = 8192;
constexpr std::size_t kSearchChildren = 12;
constexpr float kNarrowestColumn = 36;

// Addition overflows only when both operands have the same sign, so the sign of b tells which
// bound was passed.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}

std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kMax : kMin;
  return r;
}

std::int64_t sat_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMin : kMax;
  return r;
}

std::int64_t distance(std::int64_t a, std::int64_t b) {
  const std::int64_t d = sat_sub(a, b);
  // kMin has no positive counterpart, so negating it would overflow.
  return d == kMin ? kMax : (d < 0 ? -d : d);
}

struct Break {
  bool allowed = false;
  std::int64_t penalty = 0;
  bool relaxed = false;
};

// q is the line that would open the next column. For a paragraph of 5 lines with both controls at
// 2, a break before line index 1 leaves one line behind and is refused, index 3 leaves 3 and 2 and
// passes, and index 4 carries over one line and is refused. Controls below 2 have no effect.
// Clamping to the line count means a two-line paragraph with a control of 3 cannot be split.
bool keeps_orphans_and_widows(const ColumnFlowItem& q) {
  const std::size_t lines = q.paragraph_line_count;
  const std::size_t before = q.line_in_paragraph;
  const std::size_t after = lines > before ? lines - before : 0;
  const std::size_t orphans = std::min(q.orphan_control, lines);
  const std::size_t widows = std::min(q.widow_control, lines);
  return (orphans < 2 || before >= orphans) && (widows < 2 || after >= widows);
}

// A column break before item i (0 < i < n).
Break column_break(std::span<const ColumnFlowItem> items, std::size_t i, bool relaxed) {
  const ColumnFlowItem& p = items[i - 1];
  const ColumnFlowItem& q = items[i];
  // A break between paragraphs is always possible; keep_with_next makes it expensive and does not
  // forbid it. Lines kept together are not split even in relaxed mode, which lifts the widow and
  // orphan rule alone.
  if (p.paragraph_position != q.paragraph_position)
    return Break{true, p.keep_with_next ? kKeepWithNextPenalty : 0, false};
  if (p.keep_lines_together) return Break{};
  if (keeps_orphans_and_widows(q)) return Break{true, kInnerBreakPenalty, false};
  if (relaxed) return Break{true, kRelaxedBreakPenalty, true};
  return Break{};
}

// The largest end e >= s whose column s..e fits.
std::size_t largest_fitting_end(const ColumnHeightSums& sums, std::size_t s, std::size_t n,
                                std::int64_t limit) {
  // Returns s itself when not even one line fits.
  std::size_t e = s;
  while (e < n && column_height(sums, s, e + 1) <= limit) ++e;
  return e;
}

// Depth-first search over the column ends. breaks holds the path from 0 to the current column, and
// best the complete plan with the lowest spread plus penalty; on a tie the earlier plan stays.
struct Search {
  std::span<const ColumnFlowItem> items;
  const ColumnHeightSums& sums;
  std::size_t n;
  std::size_t columns;
  std::int64_t limit;
  bool relaxed_mode;
  std::int64_t total;
  std::vector<std::size_t> breaks{0};
  std::optional<ColumnBreakPlan> best;
  std::size_t visits = 0;

  struct Child {
    std::size_t end;
    std::int64_t height;
    std::int64_t score;
    std::int64_t penalty;
    bool relaxed;
  };

  // column counts from 1, and lo and hi are the smallest and largest column heights on the path so
  // far. They start at kMax and 0, so hi < lo until a column has been counted.
  void run(std::size_t column, std::size_t start, std::int64_t lo, std::int64_t hi,
           std::int64_t penalty, bool relaxed) {
    // When the visits run out, the search unwinds and keeps the best plan found up to then.
    if (visits >= kSearchVisits) return;
    ++visits;
    // The last column has no choice: it takes the remaining lines and the plan is dropped if they
    // exceed the limit.
    if (column == columns) {
      if (start != n && column_height(sums, start, n) > limit) return;
      breaks.push_back(n);
      const std::int64_t spread = column_bottom_spread(sums, breaks, n, columns);
      if (!best || sat_add(spread, penalty) < sat_add(best->spread, best->penalty))
        best = ColumnBreakPlan{breaks, spread, penalty, relaxed};
      breaks.pop_back();
      return;
    }
    // Further columns can only widen the range and add penalties, so a path that already costs as
    // much as the best plan cannot beat it.
    if (hi >= lo && best && sat_add(hi - lo, penalty) >= sat_add(best->spread, best->penalty))
      return;
    // The goal is cumulative, so a column makes up for what earlier ones missed. With a total of
    // 90000 in 3 columns and a first column of 33000, the second aims at 60000 - 33000 = 27000.
    std::int64_t target =
        sat_mul(total, static_cast<std::int64_t>(column)) / static_cast<std::int64_t>(columns);
    if (start > 0) target = sat_sub(target, column_height(sums, 0, start));
    std::vector<Child> children;
    for (std::size_t i = start; i <= n; ++i) {
      // An empty column is tried only when there are fewer lines than columns.
      if (i == start && n >= columns) continue;
      const std::int64_t h = column_height(sums, start, i);
      if (h > limit) break;
      Break b{true, 0, false};
      if (i > 0 && i < n) {
        b = column_break(items, i, relaxed_mode);
        if (!b.allowed) continue;
      }
      children.push_back(
          Child{i, h, sat_add(distance(target, h), b.penalty), b.penalty, b.relaxed});
    }
    // Following the nearest ends first finds a good plan early, which makes the pruning above
    // effective. The stable sort keeps the shorter column first among equal scores.
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.score < b.score; });
    if (children.size() > kSearchChildren) children.resize(kSearchChildren);
    for (const Child& child : children) {
      breaks.push_back(child.end);
      // An empty column stays out of the range here just as column_bottom_spread leaves it out;
      // otherwise the pruning bound would exceed the real spread.
      const bool leaves_range = child.end == start && n < columns;
      run(column + 1, child.end, leaves_range ? lo : std::min(lo, child.height),
          leaves_range ? hi : std::max(hi, child.height), sat_add(penalty, child.penalty),
          relaxed || child.relaxed);
      breaks.pop_back();
    }
  }
};

struct Breaks {
  std::vector<std::size_t> ends;
  std::int64_t spread = 0;
  std::int64_t penalty = 0;
  bool relaxed = false;
};

Breaks sequential_breaks(std::span<const ColumnFlowItem> items, const ColumnHeightSums& sums,
                         std::size_t n, std::size_t columns, std::int64_t limit) {
  Breaks out;
  out.ends.push_back(0);
  std::size_t s = 0;
  for (std::size_t c = 0; c + 1 < columns; ++c) {
    const std::size_t fit = largest_fitting_end(sums, s, n, limit);
    std::size_t end = fit;
    // Steps back from the fullest column to the nearest permitted break, but not below one line.
    // The remaining lines go to the last column without a height check, so the caller must pass a
    // count that fits.
    if (fit < n && s + 1 < fit) {
      while (end > s + 1 && !column_break(items, end, false).allowed) --end;
    }
    out.ends.push_back(end);
    s = end;
  }
  out.ends.push_back(n);
  return out;
}

// Breaks that ignore every keep and widow/orphan rule, as near the even
// share as the limit lets each column come.
Breaks fallback_breaks(const ColumnHeightSums& sums, std::size_t n, std::size_t columns,
                       std::int64_t limit) {
  Breaks out;
  out.relaxed = true;
  out.ends.push_back(0);
  const std::int64_t target =
      n == 0 ? 0 : column_height(sums, 0, n) / static_cast<std::int64_t>(columns);
  std::size_t s = 0;
  for (std::size_t c = 0; c + 1 < columns; ++c) {
    if (s >= n) {
      out.ends.push_back(n);
      continue;
    }
    const std::size_t following = columns - 1 - c;
    // Starts with one line when more lines remain than columns after this one, and otherwise with
    // none. With 5 lines and 3 columns the first column starts at one line, since 5 > 2.
    std::size_t e = n - s > following ? s + 1 : s;
    // Grows the column until the next line would break the limit or the present end is strictly
    // nearer the even share.
    while (e < n && column_height(sums, s, e + 1) <= limit &&
           !(e > s && distance(target, column_height(sums, s, e)) <
                          distance(target, column_height(sums, s, e + 1)))) {
      ++e;
    }
    out.ends.push_back(e);
    s = e;
  }
  out.ends.push_back(n);
  out.spread = column_bottom_spread(sums, out.ends, n, columns);
  return out;
}

Breaks from_plan(ColumnBreakPlan plan) {
  return Breaks{std::move(plan.breaks), plan.spread, plan.penalty, plan.relaxed};
}

Breaks balanced_breaks(std::span<const ColumnFlowItem> items, const ColumnHeightSums& sums,
                       std::size_t n, std::size_t columns, std::int64_t limit) {
  // Greedy pass: each column but the last takes the permitted end nearest to the even share,
  // without correcting for earlier columns as the search does.
  const std::int64_t target = column_height(sums, 0, n) / static_cast<std::int64_t>(columns);
  Breaks greedy;
  greedy.ends.push_back(0);
  std::size_t s = 0;
  for (std::size_t c = 0; c + 1 < columns; ++c) {
    if (s >= n) {
      greedy.ends.push_back(n);
      continue;
    }
    const std::size_t after = columns - 1 - c;
    std::size_t last = n;
    // Leaves at least one line for each later column: with 10 lines and 3 columns the first may
    // end at 8 at most.
    if (n >= columns) last = std::max(s, n > after ? n - after : 0);
    std::optional<std::size_t> winner;
    std::int64_t winner_score = 0;
    std::int64_t winner_penalty = 0;
    for (std::size_t j = s + 1; j <= last; ++j) {
      const std::int64_t h = column_height(sums, s, j);
      if (h > limit) break;
      std::int64_t penalty = 0;
      if (j != n) {
        const Break b = column_break(items, j, false);
        if (!b.allowed) continue;
        penalty = b.penalty;
      }
      const std::int64_t score = sat_add(distance(target, h), penalty);
      if (!winner || score < winner_score) {
        winner = j;
        winner_score = score;
        winner_penalty = penalty;
      }
    }
    // With no permitted end within the limit, the column is filled as far as the height allows.
    const std::size_t end = winner ? *winner : largest_fitting_end(sums, s, n, limit);
    greedy.penalty = sat_add(greedy.penalty, winner ? winner_penalty : 0);
    greedy.ends.push_back(end);
    s = end;
  }
  greedy.ends.push_back(n);
  greedy.spread = column_bottom_spread(sums, greedy.ends, n, columns);

  auto search = [&](bool relaxed) {
    return split_lines_into_columns(items, n, sums, columns, limit, relaxed);
  };
  // The greedy split is usable only if its last column fits. It is returned at once when its
  // spread is within 2 pt and it carries no penalty; otherwise the strict search has to beat its
  // total cost.
  if (column_height(sums, s, n) <= limit) {
    if (greedy.spread <= kBalanceThreshold && greedy.penalty == 0) return greedy;
    Breaks kept = std::move(greedy);
    if (auto strict = search(false);
        strict && sat_add(strict->spread, strict->penalty) < sat_add(kept.spread, kept.penalty))
      kept = from_plan(std::move(*strict));
    if (kept.spread > kBalanceThreshold) {
      // Relaxing the rule has to pay: against a spread of 5000 a relaxed plan of 3999 is taken and
      // one of 4000 is not.
      if (auto relaxed = search(true);
          relaxed && sat_add(relaxed->spread, kRelaxedAdvantage) < kept.spread)
        kept = from_plan(std::move(*relaxed));
    }
    return kept;
  }
  // Here the greedy split left too much for the last column. The order is a strict plan, a relaxed
  // one where it is clearly more even or the sole one found, and at last breaks that ignore the
  // rules.
  if (auto strict = search(false)) {
    if (strict->spread > kBalanceThreshold) {
      if (auto relaxed = search(true);
          relaxed && sat_add(relaxed->spread, kRelaxedAdvantage) < strict->spread)
        return from_plan(std::move(*relaxed));
    }
    return from_plan(std::move(*strict));
  }
  if (auto relaxed = search(true)) return from_plan(std::move(*relaxed));
  return fallback_breaks(sums, n, columns, limit);
}

}  // namespace

std::int64_t to_milli_pt(double points) {
  // Infinity and NaN become 0, not a bound. Finite values are clamped below because casting a
  // double outside the 64-bit range is undefined.
  if (!std::isfinite(points)) return 0;
  const double v = std::round(points * 1000.0);
  if (v >= 9.2233720368547748e18) return kMax;
  if (v <= -9.2233720368547748e18) return kMin;
  return static_cast<std::int64_t>(v);
}

std::vector<Rect> split_frame_into_columns(Rect rect, std::uint8_t count, float gutter, bool rtl) {
  std::size_t n = count == 0 ? 1 : std::min<std::size_t>(count, 6);
  float g = std::max(gutter, 0.0f);
  // Drops columns until each is at least 36 pt wide, so fewer may come back than asked. A width of
  // 100 with 3 columns and a gutter of 12 gives 25.3 each, so 2 columns of 44 result.
  while (n >= 2 &&
         (rect.width - static_cast<float>(n - 1) * g) / static_cast<float>(n) < kNarrowestColumn) {
    --n;
  }
  if (n == 1) g = 0;
  const float w =
      std::max((rect.width - static_cast<float>(n - 1) * g) / static_cast<float>(n), 1.0f);
  std::vector<Rect> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    // Right to left, the first column lies at the right edge. For a frame at x 0, 212 wide, with 2
    // columns and a gutter of 12, the columns start at 112 and 0.
    const float x = rtl ? rect.x + rect.width - (fi + 1) * w - fi * g : rect.x + fi * (w + g);
    out.push_back(Rect{x, rect.y, w, rect.height});
  }
  return out;
}

// prefix has one entry more than there are items, and prefix[i] is the full height of the items
// before i with all their spaces.
ColumnHeightSums column_height_prefix_sums(std::span<const ColumnFlowItem> items) {
  ColumnHeightSums sums;
  sums.prefix.reserve(items.size() + 1);
  sums.prefix.push_back(0);
  sums.space_before.reserve(items.size());
  sums.space_after.reserve(items.size());
  for (const ColumnFlowItem& item : items) {
    std::int64_t next = sat_add(sums.prefix.back(), item.space_before_milli_pt);
    next = sat_add(next, item.height_milli_pt);
    sums.prefix.push_back(sat_add(next, item.space_after_milli_pt));
    sums.space_before.push_back(item.space_before_milli_pt);
    sums.space_after.push_back(item.space_after_milli_pt);
  }
  return sums;
}

// The space before the first line and after the last one vanish at the column's edges. Two lines
// of height 10000 with 2000 before and 1000 after sum to 26000 and measure 23000.
std::int64_t column_height(const ColumnHeightSums& sums, std::size_t s, std::size_t e) {
  if (e <= s) return 0;
  std::int64_t h = sat_sub(sums.prefix[e], sums.prefix[s]);
  h = sat_sub(h, sums.space_before[s]);
  return sat_sub(h, sums.space_after[e - 1]);
}

// Any non-empty input yields at least 1, so a caller consuming lines by this count makes progress
// even when nothing fits.
std::size_t lines_fitting_columns(std::span<const ColumnFlowItem> items,
                                  const ColumnHeightSums& sums, std::size_t columns,
                                  std::int64_t limit) {
  const std::size_t n = std::min(items.size(), sums.space_before.size());
  if (n == 0) return 0;
  if (columns == 0) return 1;
  std::size_t s = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    std::size_t e = s;
    while (e < n) {
      // A forced page break ends the count before its line, except at the very first line, which
      // would otherwise block the page.
      if (e > 0 && items[e].forces_page_break()) break;
      // The first line of all is accepted even when it is taller than the limit.
      if (column_height(sums, s, e + 1) > limit && !(c == 0 && e == 0)) break;
      ++e;
    }
    if (e == n) return n;
    const bool last_column = c + 1 == columns;
    if (last_column && s < e && items[e - 1].paragraph_position == items[e].paragraph_position &&
        items[e].keep_lines_together) {
      // Goes back to the start of a paragraph that must stay whole: at e 20 with line index 3 that
      // is 17. If the paragraph began at or before this column's start, it is split after all.
      const std::size_t first = e - std::min(items[e].line_in_paragraph, e);
      if (first > s) e = first;
    }
    if (items[e].forces_page_break() || last_column)
      return std::min(std::max<std::size_t>(e, 1), n);
    s = e;
  }
  return std::min<std::size_t>(std::max<std::size_t>(s, 1), n);
}

std::int64_t column_bottom_spread(const ColumnHeightSums& sums, std::span<const std::size_t> breaks,
                                  std::size_t count, std::size_t columns) {
  std::int64_t lo = kMax;
  std::int64_t hi = kMin;
  std::size_t counted = 0;
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    const std::size_t s = breaks[k];
    const std::size_t e = breaks[k + 1];
    // With fewer lines than columns some must stay empty, so those are not counted. Otherwise an
    // empty column counts with height 0 and makes the spread large.
    if (count < columns && e <= s) continue;
    const std::int64_t h = column_height(sums, s, e);
    lo = std::min(lo, h);
    hi = std::max(hi, h);
    ++counted;
  }
  return counted >= 2 ? sat_sub(hi, lo) : 0;
}

// Returns nothing when no plan fits the limit or none was reached within the visit budget. With a
// single column the first call is already the last column.
std::optional<ColumnBreakPlan> split_lines_into_columns(std::span<const ColumnFlowItem> items,
                                                        std::size_t count,
                                                        const ColumnHeightSums& sums,
                                                        std::size_t columns, std::int64_t limit,
                                                        bool relaxed) {
  const std::size_t n = std::min({count, items.size(), sums.space_before.size()});
  if (columns == 0) return std::nullopt;
  Search search{items, sums, n, columns, limit, relaxed, column_height(sums, 0, n), {0}, {}, 0};
  search.run(1, 0, kMax, 0, 0, false);
  return std::move(search.best);
}

ColumnFillResult fill_columns(std::span<const ColumnFlowItem> all, std::size_t count,
                              const ColumnFillRequest& request) {
  const std::size_t n = std::min(count, all.size());
  const std::span<const ColumnFlowItem> items = all.first(n);
  const std::size_t columns = std::max<std::size_t>(request.column_count, 1);
  const std::int64_t limit = to_milli_pt(request.column_height);
  const bool balanced =
      request.distribution == core::ColumnDistribution::Balanced && request.column_count >= 2;
  const ColumnHeightSums sums = column_height_prefix_sums(items);
  const Breaks breaks = balanced ? balanced_breaks(items, sums, n, columns, limit)
                                 : sequential_breaks(items, sums, n, columns, limit);

  ColumnFillResult result;
  if (breaks.relaxed) {
    result.diagnostics.push_back(LayoutDiagnostic{
        kColumnWidowOrphanRelaxed, DiagnosticSeverity::Info,
        fmt::format("Page {}: relaxed widow/orphan rule to improve column balance",
                    request.page_number),
        /*page_index: set with the pages*/ 0, static_cast<float>(static_cast<double>(breaks.spread) / 1000.0),
        std::nullopt});
  }

  std::vector<FrameLayout> frames;
  std::vector<std::int64_t> bottoms;
  for (std::size_t k = 0; k < columns && k < request.columns.size() && k + 1 < breaks.ends.size();
       ++k) {
    const std::size_t s = breaks.ends[k];
    const std::size_t e = std::max(breaks.ends[k + 1], s);
    FrameLayout frame;
    frame.frame_id = column_frame_id(request.page_number, request.block_number, k);
    frame.flow_id = std::string(request.flow_id);
    std::int64_t y = 0;
    // Must leave out the same edge spaces as column_height, or a column accepted by the break
    // search could come out taller here. The baseline is set to the bottom of the item's height.
    for (std::size_t i = s; i < e; ++i) {
      if (i != s) y = sat_add(y, items[i].space_before_milli_pt);
      y = sat_add(y, items[i].height_milli_pt);
      LineLayout line = items[i].line;
      line.baseline_y = static_cast<float>(static_cast<double>(y) / 1000.0);
      frame.lines.push_back(std::move(line));
      if (i + 1 < e) y = sat_add(y, items[i].space_after_milli_pt);
    }
    const Rect& column = request.columns[k];
    // The frame ends at its content and does not take the requested column height.
    frame.rect = Rect{column.x, request.top, column.width,
                      std::max(static_cast<float>(static_cast<double>(y) / 1000.0), 0.0f)};
    bottoms.push_back(y);
    frames.push_back(std::move(frame));
  }

  std::int64_t lo = kMax;
  std::int64_t hi = kMin;
  std::size_t with_lines = 0;
  bool empty_counted = false;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const bool has_lines = !frames[k].lines.empty();
    if (!has_lines && n < columns) continue;
    const std::int64_t bottom = has_lines ? to_milli_pt(frames[k].rect.height) : 0;
    lo = std::min(lo, bottom);
    hi = std::max(hi, bottom);
    if (has_lines) {
      ++with_lines;
    } else {
      empty_counted = true;
    }
  }
  // One filled column beside a counted empty one is also a difference, measured from 0.
  const std::int64_t delta =
      with_lines >= 2 || (with_lines == 1 && empty_counted) ? sat_sub(hi, lo) : 0;
  if (n >= 2 && balanced && delta > kBalanceThreshold) {
    const double points = static_cast<double>(delta) / 1000.0;
    result.diagnostics.push_back(LayoutDiagnostic{
        kColumnBalanceDeltaExceeded, DiagnosticSeverity::Warning,
        fmt::format("Page {}: residual column bottom delta is {:.2f}pt (threshold 2.00pt)",
                    request.page_number, points),
        /*page_index: set with the pages*/ 0, static_cast<float>(points), std::nullopt});
  }

  // Attachments ride on the items, so walk the frames beside their item ranges.
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const FrameLayout& frame = frames[k];
    // frames[k] still matches breaks.ends[k] because empty frames have not been removed yet, so
    // this loop must run before the one that drops them.
    const std::size_t s = breaks.ends[k];
    for (std::size_t m = 0; m < frame.lines.size(); ++m) {
      const ColumnFlowItem& item = items[s + m];
      if (!item.image && !item.ornament) continue;
      const LineLayout& line = frame.lines[m];
      // The top of the line is its baseline less its height, held inside the frame: at frame y
      // 100, a baseline of 15 and a height of 20 give 95, raised to 100.
      float top = std::max(frame.rect.y, frame.rect.y + line.baseline_y - line.height);
      if (std::isnan(top)) top = frame.rect.y;
      if (item.image) {
        result.images.push_back(place_image(*item.image, item.alignment, frame.rect, top,
                                            line.is_rtl, line.paragraph_id));
      }
      if (item.ornament)
        result.ornaments.push_back(place_ornament(*item.ornament, frame.rect, top));
    }
  }

  std::int64_t highest = 0;
  // Empty frames are dropped here, so columns_used can be lower than the number of columns
  // requested. The tallest remaining frame sets the used height.
  for (FrameLayout& frame : frames) {
    if (frame.lines.empty()) continue;
    highest = std::max(highest, to_milli_pt(frame.rect.height));
    ++result.columns_used;
    result.frames.push_back(std::move(frame));
  }
  result.bottom_delta_milli_pt = delta;
  result.used_height = std::max(static_cast<float>(static_cast<double>(highest) / 1000.0), 0.0f);
  return result;
}

}  // namespace vmr::typeset
