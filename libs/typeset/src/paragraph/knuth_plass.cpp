#include "vmr/typeset/paragraph/knuth_plass.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace vmr::typeset {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kForced = -10000.0;
constexpr double kNever = 10000.0;
// Nodes a pass keeps active when glue may shrink below zero: overfull lines
// then say nothing about later ones, and without a bound every node of the
// paragraph would stay active. Paragraph text never has such glue.
constexpr std::size_t kWindowWithNegativeShrink = 4096;

struct BreakNode {
  std::optional<std::size_t> previous;
  std::size_t position = 0;
  std::size_t next_start = 0;
  std::size_t line_number = 0;
  double total_demerits = 0;
  double natural_width = 0;
  double line_width = 0;
  double adjustment_ratio = 0;
  bool flagged = false;
  bool last_line_violation = false;
  std::uint8_t fitness = 1;
  // The last pass only (0 in strict passes): over the lines of the path,
  // the sum of 1 + excess of every line that does not fit even fully
  // shrunk, and the looseness of the loosest line beyond the badness cap
  // (see line_looseness).
  double overfull = 0;
  double looseness = 0;
};

// The order in which nodes compete: first by the overfull lines of their
// paths, then by their loosest lines (both of which only the last pass
// sets), then by their totals. `less` compares the totals.
template <typename Less>
bool ranks_before(const BreakNode& a, const BreakNode& b, Less less) {
  if (a.overfull != b.overfull) return a.overfull < b.overfull;
  if (a.looseness != b.looseness) return a.looseness < b.looseness;
  return less(a.total_demerits, b.total_demerits);
}

bool ranks_before(const BreakNode& a, const BreakNode& b) {
  return ranks_before(a, b, [](double x, double y) { return x < y; });
}

struct BreakContext {
  BreakContext(std::span<const KnuthPlassItem> items_in, const LineShape& shape_in)
      : items(items_in), shape(shape_in) {}

  std::span<const KnuthPlassItem> items;
  const LineShape& shape;
  std::vector<std::size_t> candidates;
  std::vector<double> width, stretch, shrink;
  // Prefix sums of how far glue can shrink below zero (width - shrink where
  // negative); all zero for paragraph text.
  std::vector<double> below_zero;
  std::vector<std::uint64_t> boxes;
  bool no_negative_shrink = true;  // no glue can shrink below zero
  bool constraints_active = false;
  bool uniform = false;
  std::size_t tail_line = 0;  // from this line number on, every line has the same width and indent
};

// IEEE total order, so that NaN totals still compare deterministically.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

bool total_less(double a, double b) {
  return total_order_key(a) < total_order_key(b);
}

bool finite_nonneg(float v) {
  return std::isfinite(v) && v >= 0.0f;
}

double entry_for_line(const std::vector<float>& list, std::size_t k, bool repeat_last) {
  if (k < list.size()) return list[k];
  if (repeat_last && !list.empty()) return list.back();
  return 0.0;
}

bool valid_input(std::span<const KnuthPlassItem> items, const LineShape& shape, float tolerance) {
  if (items.empty() || shape.widths.empty()) return false;
  for (float w : shape.widths)
    if (!std::isfinite(w) || w <= 0.0f) return false;
  if (!finite_nonneg(tolerance)) return false;
  for (const auto& item : items) {
    if (const auto* box = std::get_if<Box>(&item)) {
      if (!finite_nonneg(box->width)) return false;
    } else if (const auto* glue = std::get_if<Glue>(&item)) {
      if (!finite_nonneg(glue->width) || !finite_nonneg(glue->stretch) ||
          !finite_nonneg(glue->shrink))
        return false;
    } else {
      const auto& p = std::get<Penalty>(item);
      if (!finite_nonneg(p.width) || !std::isfinite(p.value)) return false;
    }
  }
  return true;
}

bool within(const std::vector<float>& list) {
  return std::all_of(list.begin(), list.end(), [&](float v) {
    return std::fabs(double{v} - double{list.front()}) <= 0.0001;
  });
}

bool uniform_shape(const LineShape& s) {
  const bool widths = (s.widths.size() == 1 && s.repeat_last) || within(s.widths);
  const bool indents = s.indents.size() <= 1 || within(s.indents);
  return widths && indents;
}

bool is_forced_penalty(const KnuthPlassItem& item) {
  const auto* p = std::get_if<Penalty>(&item);
  return p != nullptr && p->value <= kForced;
}

BreakContext make_context(std::span<const KnuthPlassItem> items, const LineShape& shape) {
  BreakContext ctx(items, shape);
  ctx.constraints_active = has_last_line_constraints(shape);
  ctx.uniform = uniform_shape(shape);
  const std::size_t entries = std::max(shape.widths.size(), shape.indents.size());
  ctx.tail_line = shape.repeat_last && entries > 0 ? entries - 1 : entries;
  const std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto* p = std::get_if<Penalty>(&items[i])) {
      if (p->value < kNever) ctx.candidates.push_back(i);
    } else if (std::holds_alternative<Glue>(items[i])) {
      if (i > 0 && std::holds_alternative<Box>(items[i - 1])) ctx.candidates.push_back(i);
    }
  }
  if (ctx.candidates.empty() || ctx.candidates.back() != n - 1 || !is_forced_penalty(items[n - 1]))
    ctx.candidates.push_back(n);

  ctx.width.assign(n + 1, 0.0);
  ctx.stretch.assign(n + 1, 0.0);
  ctx.shrink.assign(n + 1, 0.0);
  ctx.boxes.assign(n + 1, 0);
  ctx.below_zero.assign(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double w = 0, st = 0, sh = 0, below = 0;
    std::uint64_t b = 0;
    if (const auto* box = std::get_if<Box>(&items[i])) {
      w = box->width;
      b = 1;
    } else if (const auto* glue = std::get_if<Glue>(&items[i])) {
      w = glue->width;
      st = glue->stretch;
      sh = glue->shrink;
      if (glue->shrink > glue->width) ctx.no_negative_shrink = false;
      below = std::min(0.0, double{glue->width} - double{glue->shrink});
    }
    ctx.width[i + 1] = ctx.width[i] + w;
    ctx.stretch[i + 1] = ctx.stretch[i] + st;
    ctx.shrink[i + 1] = ctx.shrink[i] + sh;
    ctx.boxes[i + 1] = ctx.boxes[i] + b;
    ctx.below_zero[i + 1] = ctx.below_zero[i] + below;
  }
  return ctx;
}

// First item after a break at b that can start a line: glue and ordinary
// penalties after a break are dropped.
std::size_t next_start_after(const BreakContext& ctx, std::size_t b) {
  const std::size_t n = ctx.items.size();
  if (b >= n) return n;
  for (std::size_t i = b + 1; i < n; ++i)
    if (std::holds_alternative<Box>(ctx.items[i]) || is_forced_penalty(ctx.items[i])) return i;
  return n;
}

std::uint8_t fitness_class(double r) {
  if (r < -0.5) return 0;
  if (r <= 0.5) return 1;
  if (r <= 1.0) return 2;
  return 3;
}

double best_final_demerits(const std::vector<std::size_t>& candidates,
                           const std::vector<BreakNode>& nodes) {
  double best = kInfinity;
  for (const auto& node : nodes)
    if (node.position == candidates.back() && total_less(node.total_demerits, best))
      best = node.total_demerits;
  return best;
}

// Index of the node at the last candidate that ranks first (the lowest
// total, after the overfull and loosest lines of the last pass), the first
// of equals; nullopt when none sits there.
std::optional<std::size_t> best_final_node(const std::vector<std::size_t>& candidates,
                                           const std::vector<BreakNode>& nodes) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].position != candidates.back()) continue;
    if (!best || ranks_before(nodes[i], nodes[*best], total_less)) best = i;
  }
  return best;
}

struct LineMeasure {
  double natural;  // L: with the penalty width
  double shrink;   // Y
  double stretch;  // Z
};

double last_line_terms(const BreakContext& ctx, const BreakNode& a, std::size_t b,
                       const LineMeasure& m, double W, bool& violation) {
  const LineShape& s = ctx.shape;
  const std::size_t n = ctx.items.size();
  const double L = m.natural;
  double total = 0;
  if (a.flagged) total += 5000.0;

  const std::uint64_t w = ctx.boxes[std::min(b + 1, n)] - ctx.boxes[a.next_start];
  const std::uint64_t T = ctx.boxes[n];
  if (s.min_words >= 2 && T >= s.min_words && w < s.min_words) {
    const double missing = static_cast<double>(s.min_words - w);
    total += 5'000'000.0 * missing * missing;
    violation = true;
  }

  const double product = std::clamp(double{s.min_width_ratio}, 0.0, 1.0) * W;
  const double required =
      std::isnan(product) ? double{s.min_width_pt} : std::max(double{s.min_width_pt}, product);
  if (required > 0 && required > L + 0.0001) {
    const double shortfall = required - L;
    const double rel = shortfall / std::max(required, 1.0) * 10.0 + 1.0;
    total += rel * rel * 5'000'000.0 + 5000.0 * shortfall;
    violation = true;
  }

  const double max_ratio = s.last_line_max_ratio;
  if (max_ratio > 0 && max_ratio < 1 && L > max_ratio * W + 0.0001) {
    total += (L - max_ratio * W + 1.0) * 100'000.0;
    violation = true;
  }

  if (W > 0 && W - L > 0) {
    const double q = std::min(1.0, (W - L) / W);
    if (s.balance_slack) {
      const double t = 100.0 * q * q * q + 1.0;
      total += 0.5 * t * t;
      if (q > 0.5 && a.adjustment_ratio > 0.5) total += 500.0 * q * a.adjustment_ratio;
    } else if (!ctx.uniform) {
      total += 20.0 * q * q * q;
    }
  }
  return total;
}

// Where 100 |r|^3 reaches the badness cap of 10000.
constexpr double kCapRatio = 4.641588833612779;  // cbrt(100)
constexpr double kCappedDemerits = 100020001.0;  // (10000 + 1)^2
// Ratios beyond this rank as equal in the last pass; no real line gets there.
constexpr double kLoosestRanked = 1000.0;

// How loose a line of the last pass is where the badness cap would hide it:
// 0 within the cap, r beyond it, and for a line that cannot stretch at all
// (r infinite with room left, d > 0) more than for any line that can, the
// more the emptier it is.
double line_looseness(double r, double d, double W) {
  if (r > 0 && std::isinf(r))
    return kLoosestRanked * (1.0 + std::clamp(W > 0 ? d / W : 1.0, 0.0, 1.0));
  if (r > kCapRatio) return std::min(r, kLoosestRanked);
  return 0.0;
}

// The badness term of a line. Strict passes use the capped badness. In the
// last pass, where every line beyond the cap would cost the same and the
// emptiest line would win the tie, a line beyond the cap costs more the
// looser it is (with the cube of its looseness, from the capped value on).
//
// The last pass ranks its paths first by their overfull lines and then by
// their loosest line (BreakNode), so that a paragraph is overfull only where
// nothing else fits and gets the least loose breaking there is; these
// demerits decide among equals.
double badness_demerits(double r, bool strict, double d, double W) {
  if (std::isfinite(r) && (strict || r <= kCapRatio)) {
    const double capped =
        std::min(100.0 * std::fabs(r) * std::fabs(r) * std::fabs(r), 10000.0) + 1.0;
    return capped * capped;
  }
  if (strict || r < 0) return kCappedDemerits;
  const double scale = line_looseness(r, d, W) / kCapRatio;
  return kCappedDemerits * scale * scale * scale;
}

std::optional<std::vector<BreakNode>> knuth_plass_pass(const BreakContext& ctx, bool strict,
                                                       double tolerance) {
  const std::size_t n = ctx.items.size();
  const LineShape& shape = ctx.shape;
  const std::size_t last_candidate = ctx.candidates.back();
  const bool single_survivor = ctx.uniform && !ctx.constraints_active;

  std::vector<BreakNode> nodes;
  nodes.reserve(ctx.candidates.size() + 1);
  BreakNode start;
  start.line_width = shape.widths.empty() ? 0.0 : shape.widths.front();
  nodes.push_back(start);
  std::size_t first_active = 0;

  std::optional<BreakNode> best;
  std::map<std::size_t, BreakNode> per_line;

  for (const std::size_t b : ctx.candidates) {
    const Penalty* penalty = b < n ? std::get_if<Penalty>(&ctx.items[b]) : nullptr;
    const bool forced = b == n || (penalty != nullptr && penalty->value <= kForced);
    const double pw = penalty ? penalty->width : 0.0;
    const double pv = penalty ? penalty->value : 0.0;
    const bool flagged = penalty ? penalty->flagged : false;
    const bool is_last = b == last_candidate;
    const std::size_t next_start = next_start_after(ctx, b);

    best.reset();
    per_line.clear();
    std::optional<std::size_t> last_overfull;
    const std::size_t window_end = nodes.size();

    for (std::size_t ai = first_active; ai < window_end; ++ai) {
      const BreakNode& a = nodes[ai];
      if (a.next_start > b || (a.next_start == b && !forced)) continue;
      const std::size_t k = a.line_number;
      const double W = entry_for_line(shape.widths, k, shape.repeat_last);
      const std::size_t s = a.next_start;
      const LineMeasure m{ctx.width[b] - ctx.width[s] + pw, ctx.shrink[b] - ctx.shrink[s],
                          ctx.stretch[b] - ctx.stretch[s]};
      const double L = m.natural;
      // Overfull here even fully shrunk, and at every later break too: no
      // glue after b can take back what it lacks.
      const double below_after = ctx.below_zero[n] - ctx.below_zero[b];
      if ((L - pw) - m.shrink + below_after > W) last_overfull = ai;

      const double d = W - L;
      double r = 0;
      if (d > 0) {
        r = is_last ? 0.0 : (m.stretch > 0 ? d / m.stretch : kInfinity);
      } else if (d < 0) {
        r = m.shrink > 0 ? d / m.shrink : -kInfinity;
      }
      if (strict && (r < -1.0 || r > tolerance)) continue;

      double demerits = badness_demerits(r, strict, d, W);
      if (pv >= 0) {
        demerits += pv * pv;
      } else if (!forced) {
        demerits -= pv * pv;
      }
      if (flagged && a.flagged) demerits += 3000.0;
      const std::uint8_t fitness = fitness_class(r);
      if (ai != 0 && !is_last && std::abs(int{fitness} - int{a.fitness}) > 1) demerits += 100.0;
      bool violation = false;
      if (is_last && ai != 0) demerits += last_line_terms(ctx, a, b, m, W, violation);
      const double excess = std::max(0.0, L - m.shrink - W);
      if (r < -1.0) demerits += (excess + 1.0) * 100'000'000.0;

      BreakNode node;
      node.previous = ai;
      node.position = b;
      node.next_start = next_start;
      node.line_number = k + 1;
      node.total_demerits = demerits + a.total_demerits;
      node.natural_width = L;
      node.line_width = W;
      node.adjustment_ratio = std::isfinite(r) ? r : 0.0;
      node.flagged = flagged;
      node.last_line_violation = violation;
      node.fitness = fitness;
      if (!strict) {
        node.overfull = a.overfull + (r < -1.0 ? 1.0 + excess : 0.0);
        node.looseness = std::max(a.looseness, line_looseness(r, d, W));
      }

      if (single_survivor) {
        if (!best || ranks_before(node, *best)) best = node;
      } else {
        // Lines past the shape's last distinct entry all have one width and
        // indent, so there one node per position stands for every line
        // number; a node per exact line number would grow with the square
        // of the paragraph.
        const std::size_t key = std::min(node.line_number, ctx.tail_line);
        auto [it, inserted] = per_line.try_emplace(key, node);
        if (!inserted && ranks_before(node, it->second)) it->second = node;
      }
    }

    // Nodes whose lines stay overfull at every later break are dropped, in
    // the last pass too, which would otherwise keep every node of the
    // paragraph active. Where glue may shrink below zero that alone bounds
    // nothing, so every pass also keeps a fixed window.
    if (last_overfull) first_active = std::max(first_active, *last_overfull + 1);
    if (!ctx.no_negative_shrink && window_end > kWindowWithNegativeShrink)
      first_active = std::max(first_active, window_end - kWindowWithNegativeShrink);
    const std::size_t appended_at = nodes.size();
    if (best) nodes.push_back(*best);
    for (auto& [line, node] : per_line) nodes.push_back(node);
    if (nodes.size() > appended_at) {
      if (forced) first_active = appended_at;
    } else if (forced) {
      return std::nullopt;
    } else if (first_active >= nodes.size()) {
      if (strict) return std::nullopt;
      first_active = nodes.size() - 1;
    }
  }

  if (nodes.size() <= 1 || !best_final_node(ctx.candidates, nodes)) return std::nullopt;
  return nodes;
}

}  // namespace

float shape_width(const LineShape& shape, std::size_t k) {
  return static_cast<float>(entry_for_line(shape.widths, k, shape.repeat_last));
}

float shape_indent(const LineShape& shape, std::size_t k) {
  return static_cast<float>(entry_for_line(shape.indents, k, shape.repeat_last));
}

bool has_last_line_constraints(const LineShape& s) {
  return s.min_width_pt > 0 || s.min_width_ratio > 0 || s.min_words > 1 || s.balance_slack ||
         s.last_line_max_ratio < 1;
}

LineShape uniform_line_shape(float width) {
  LineShape shape;
  shape.widths = {width};
  shape.indents = {0.0f};
  shape.min_words = 1;
  shape.min_width_pt = 0;
  shape.min_width_ratio = 0;
  shape.last_line_max_ratio = 1.0f;
  shape.balance_slack = false;
  shape.repeat_last = true;
  return shape;
}

std::vector<LineBreak> knuth_plass_break(std::span<const KnuthPlassItem> items,
                                         const LineShape& shape, float tolerance) {
  return knuth_plass_break_with_demerits(items, shape, tolerance).lines;
}

LineBreaksWithDemerits knuth_plass_break_with_demerits(std::span<const KnuthPlassItem> items,
                                                       const LineShape& shape, float tolerance) {
  LineBreaksWithDemerits out;
  if (!valid_input(items, shape, tolerance)) return out;
  const BreakContext ctx = make_context(items, shape);
  const std::size_t n = items.size();
  const double tol = tolerance;
  const double relaxed = std::max(2.5 * tol, 5.0);

  auto nodes = knuth_plass_pass(ctx, true, tol);
  if (!nodes) {
    if (ctx.constraints_active) nodes = knuth_plass_pass(ctx, true, relaxed);
    if (!nodes) nodes = knuth_plass_pass(ctx, false, kInfinity);
  } else if (ctx.constraints_active) {
    const auto final_node = best_final_node(ctx.candidates, *nodes);
    if (final_node && (*nodes)[*final_node].last_line_violation) {
      auto retry = knuth_plass_pass(ctx, true, relaxed);
      if (retry && total_less(best_final_demerits(ctx.candidates, *retry),
                              best_final_demerits(ctx.candidates, *nodes)))
        nodes = std::move(retry);
    }
  }

  if (!nodes) {
    LineBreak single;
    single.start = 0;
    single.end = n;
    single.natural_width = static_cast<float>(ctx.width[n]);
    single.line_width = shape.widths.front();
    single.indent = shape.indents.empty() ? 0.0f : shape.indents.front();
    single.adjustment_ratio = 0;
    out.lines.push_back(single);
    return out;
  }

  std::vector<std::size_t> chain;
  for (std::optional<std::size_t> at = best_final_node(ctx.candidates, *nodes); at;
       at = (*nodes)[*at].previous)
    chain.push_back(*at);
  std::reverse(chain.begin(), chain.end());

  out.lines.reserve(chain.size());
  out.demerits.reserve(chain.size());
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const BreakNode& a = (*nodes)[chain[i - 1]];
    const BreakNode& b = (*nodes)[chain[i]];
    LineBreak line;
    line.start = a.next_start;
    std::size_t end = b.position;
    if (end < n && std::holds_alternative<Penalty>(items[end])) ++end;
    line.end = std::max<std::size_t>(end, line.start);
    line.natural_width = static_cast<float>(b.natural_width);
    line.line_width = static_cast<float>(b.line_width);
    line.indent =
        static_cast<float>(entry_for_line(shape.indents, b.line_number - 1, shape.repeat_last));
    line.adjustment_ratio = static_cast<float>(b.adjustment_ratio);
    out.lines.push_back(line);
    out.demerits.push_back(b.total_demerits - a.total_demerits);
  }
  return out;
}

}  // namespace vmr::typeset
