/*
 * Breaks a list of boxes, glue and penalties into lines by dynamic programming, for tests to
 * compare with the real breaker. The constructor finds the legal breakpoints and builds prefix
 * sums, so any line's width, stretch, shrink and box count is a subtraction. A run then tries up
 * to three passes, strict, relaxed strict and non-strict; each grows an append-only vector of
 * nodes linked backwards by index. The chain from the best node at the final breakpoint, reversed,
 * gives the line ends and running totals.
 */
#pragma once
// A slow, literal total-fit breaker for comparison. Its strict passes keep
// the lowest total per exact line number, as the rule says, where the
// breaker keeps one node per position for all lines past the shape's last
// entry. The last pass judges lines as the breaker's own does (demerits
// growing beyond the badness cap, paths ranked first by their overfull
// lines and then by their loosest line, overfull nodes dropped); that
// ranking is not a sum, so there keeping nodes per exact line number could
// choose otherwise, and the reference keeps them as the breaker does.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "vmr/typeset/paragraph/knuth_plass.hpp"

namespace vmr::typeset::reference {

// One way of ending a line at a breakpoint. Line_number counts the lines ended so far, so it is
// also the zero-based number of the next line.
struct Node {
  std::optional<std::size_t> previous;
  std::size_t position = 0, next_start = 0, line_number = 0;
  double total = 0, natural = 0, width = 0, ratio = 0;
  bool flagged = false, violation = false;
  int fitness = 1;
  // Last pass: the sum of 1 + excess over the overfull lines, and the
  // loosest line beyond the cap.
  double overfull = 0, loosest = 0;

  // In strict passes overfull and loosest stay 0, so this compares totals alone. It is a strict
  // comparison, so on a tie the node found first stays.
  bool before(const Node& o) const {
    if (overfull != o.overfull) return overfull < o.overfull;
    return loosest != o.loosest ? loosest < o.loosest : total < o.total;
  }
};

struct Result {
  std::vector<std::uint64_t> ends;
  std::vector<double> totals;  // the paragraph total after each line
  int pass = 0;                // 1 to 3, 0 for the single-line fallback
};

class Breaker {
 public:
  Breaker(const std::vector<KnuthPlassItem>& items, const LineShape& shape)
      : items_(items), shape_(shape) {
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Values of 10000 and above forbid a break. Glue is a breakpoint only straight after a box,
      // so a run of glue offers one break at most.
      if (const auto* p = std::get_if<Penalty>(&items[i]); p && p->value < 10000)
        candidates_.push_back(i);
      if (std::holds_alternative<Glue>(items[i]) && i > 0 &&
          std::holds_alternative<Box>(items[i - 1]))
        candidates_.push_back(i);
    }
    // The paragraph must end at a forced break: a closing forced penalty serves, otherwise the
    // position n past the last item is added.
    if (candidates_.empty() || candidates_.back() != n - 1 || !forced_at(n - 1))
      candidates_.push_back(n);
    width_.assign(n + 1, 0);
    stretch_ = shrink_ = width_;
    boxes_.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      double w = 0, st = 0, sh = 0;
      if (const auto* b = std::get_if<Box>(&items[i])) {
        w = b->width;
        boxes_[i + 1] = 1;
      } else if (const auto* g = std::get_if<Glue>(&items[i])) {
        w = g->width, st = g->stretch, sh = g->shrink;
        // If glue can shrink by more than its width, a longer line may have a smaller minimum
        // width, so an overfull start cannot be dropped for good.
        if (g->shrink > g->width) no_negative_shrink_ = false;
      }
      width_[i + 1] = width_[i] + w;
      stretch_[i + 1] = stretch_[i] + st;
      shrink_[i + 1] = shrink_[i] + sh;
      boxes_[i + 1] += boxes_[i];
    }
  }

  Result run(double tolerance) const {
    // Tolerance 2 gives 5, and tolerance 4 gives 10.
    const double relaxed = std::max(2.5 * tolerance, 5.0);
    const bool constrained = has_last_line_constraints(shape_);
    int pass = 1;
    auto nodes = pass_nodes(true, tolerance);
    if (!nodes) {
      if (constrained) nodes = pass_nodes(true, relaxed), pass = 2;
      if (!nodes) nodes = pass_nodes(false, INFINITY), pass = 3;
    } else if (constrained && (*nodes)[best(*nodes)].violation) {
      // Pass 1 succeeded but broke a last-line rule. The wider tolerance replaces it only when its
      // total is strictly lower.
      auto retry = pass_nodes(true, relaxed);
      if (retry && (*retry)[best(*retry)].total < (*nodes)[best(*nodes)].total)
        nodes = std::move(retry), pass = 2;
    }
    Result out;
    if (!nodes) return out;
    out.pass = pass;
    std::vector<std::size_t> chain;
    for (std::optional<std::size_t> at = best(*nodes); at; at = (*nodes)[*at].previous)
      chain.push_back(*at);
    // The chain runs from last line to first and ends in the root node, which ends no line and is
    // skipped.
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
      const Node& b = (*nodes)[*it];
      std::size_t end = b.position;
      // A penalty belongs to the line it ends, so the end moves past it; glue at the break is left
      // out.
      if (end < items_.size() && std::holds_alternative<Penalty>(items_[end])) ++end;
      out.ends.push_back(end);
      out.totals.push_back(b.total);
    }
    return out;
  }

 private:
  bool forced_at(std::size_t i) const {
    const auto* p = std::get_if<Penalty>(&items_[i]);
    return p && p->value <= -10000;
  }
  bool uniform() const {
    const auto same = [](const std::vector<float>& v) {
      return std::all_of(v.begin(), v.end(),
                         [&](float x) { return std::fabs(double{x} - double{v[0]}) <= 0.0001; });
    };
    return ((shape_.widths.size() == 1 && shape_.repeat_last) || same(shape_.widths)) &&
           (shape_.indents.size() <= 1 || same(shape_.indents));
  }
  // From this line number on every line has the same width and indent.
  std::size_t tail() const {
    const std::size_t entries = std::max(shape_.widths.size(), shape_.indents.size());
    return shape_.repeat_last && entries > 0 ? entries - 1 : entries;
  }
  // Needs a node at the final breakpoint, or the dereference below is invalid; pass_nodes returns
  // nodes only when there is one.
  std::size_t best(const std::vector<Node>& nodes) const {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].position == candidates_.back() && (!at || nodes[i].before(nodes[*at]))) at = i;
    return *at;
  }

  // Nodes from index first onwards are active, that is, may still start a line. Needs at least one
  // width in the shape.
  std::optional<std::vector<Node>> pass_nodes(bool strict, double tolerance) const {
    const std::size_t n = items_.size();
    const bool single = uniform() && !has_last_line_constraints(shape_);
    std::vector<Node> nodes(1);
    nodes[0].width = shape_.widths[0];
    std::size_t first = 0;
    for (const std::size_t b : candidates_) {
      const auto* pen = b < n ? std::get_if<Penalty>(&items_[b]) : nullptr;
      const bool forced = b == n || forced_at(b);
      const double pw = pen ? pen->width : 0, pv = pen ? pen->value : 0;
      const bool flagged = pen && pen->flagged, last = b == candidates_.back();
      std::size_t next = n;
      // Glue and ordinary penalties after a break vanish, but a forced penalty stops the scan
      // because it must still end a line.
      for (std::size_t i = b + 1; b < n && i < n; ++i)
        if (std::holds_alternative<Box>(items_[i]) || forced_at(i)) {
          next = i;
          break;
        }
      std::map<std::size_t, Node> kept;  // by line number, or one entry when single
      std::optional<std::size_t> overfull;
      const std::size_t end = nodes.size();
      for (std::size_t ai = first; ai < end; ++ai) {
        const Node& a = nodes[ai];
        // A line with no items is allowed only at a forced break.
        if (a.next_start > b || (a.next_start == b && !forced)) continue;
        const double W = shape_width(shape_, a.line_number);
        const std::size_t s = a.next_start;
        const double L = width_[b] - width_[s] + pw, Y = shrink_[b] - shrink_[s],
                     Z = stretch_[b] - stretch_[s];
        // The penalty width is left out because a later break would not carry it.
        if (L - pw - Y > W) overfull = ai;
        const double d = W - L;
        double r = 0;
        // The last line is never stretched, only shrunk. Elsewhere natural 40 with stretch 20 in
        // width 50 gives 0.5.
        if (d > 0) r = last ? 0 : (Z > 0 ? d / Z : INFINITY);
        if (d < 0) r = Y > 0 ? d / Y : -INFINITY;
        if (strict && (r < -1 || r > tolerance)) continue;
        // The constant is 10001 squared, the same as the capped value, so an infinite ratio costs
        // as much as any finite one at the cap.
        double dem = std::isfinite(r)
                         ? std::pow(std::min(100 * std::pow(std::fabs(r), 3), 10000.0) + 1, 2)
                         : 100020001.0;
        // This overfull is a cost and hides the node index of the same name for the rest of the
        // loop body.
        double overfull = 0, loosest = 0;
        if (!strict) {
          // The cap is the ratio, about 4.64, where 100 r^3 reaches 10000. Beyond it r = 5 costs
          // 1.25 times the capped demerits. Lines without stretch count from 1000 up to 2000 by
          // their empty share, so 80 in a width of 100 counts as 1200.
          const double cap = std::cbrt(100.0);
          if (r > cap) {
            loosest =
                std::isfinite(r) ? std::min(r, 1000.0) : 1000.0 * (1 + std::clamp(d / W, 0.0, 1.0));
            dem = 100020001.0 * std::pow(loosest / cap, 3);
          }
          overfull = a.overfull + (r < -1 ? 1 + std::max(0.0, L - Y - W) : 0);
          loosest = std::max(loosest, a.loosest);
        }
        // A value of 30 adds 900 and -50 takes off 2500; a forced break earns no bonus.
        dem += pv >= 0 ? pv * pv : (forced ? 0 : -pv * pv);
        if (flagged && a.flagged) dem += 3000;
        const int fit = r < -0.5 ? 0 : r <= 0.5 ? 1 : r <= 1 ? 2 : 3;
        // The first line has no predecessor to clash with, and the last is exempt.
        if (ai != 0 && !last && std::abs(fit - a.fitness) > 1) dem += 100;
        bool violation = false;
        if (last && ai != 0) dem += last_line(a, b, L, W, violation);
        // Reached only in the last pass, since strict passes skip r < -1. A rigid 50 in a width of
        // 30 adds 21e8.
        if (r < -1) dem += (std::max(0.0, L - Y - W) + 1) * 1e8;
        Node node{ai,
                  b,
                  next,
                  a.line_number + 1,
                  dem + a.total,
                  L,
                  W,
                  std::isfinite(r) ? r : 0,
                  flagged,
                  violation,
                  fit,
                  overfull,
                  loosest};
        // When all lines are alike the line number cannot affect later costs, so one node per
        // position is enough.
        const std::size_t key = single   ? 0
                                : strict ? node.line_number
                                         : std::min(node.line_number, tail());
        auto [it, fresh] = kept.try_emplace(key, node);
        if (!fresh && node.before(it->second)) it->second = node;
      }
      // Also drops every node before the overfull one.
      if (no_negative_shrink_ && overfull) first = *overfull + 1;
      const std::size_t appended = nodes.size();
      for (auto& [key, node] : kept) nodes.push_back(node);
      if (nodes.size() > appended) {
        // No line may run across a forced break, so older nodes stop being active.
        if (forced) first = appended;
      } else if (forced) {
        return std::nullopt;
      } else if (first >= nodes.size()) {
        if (strict) return std::nullopt;
        first = nodes.size() - 1;
      }
    }
    const bool reached = std::any_of(nodes.begin(), nodes.end(), [&](const Node& x) {
      return x.position == candidates_.back();
    });
    if (nodes.size() <= 1 || !reached) return std::nullopt;
    return nodes;
  }

  // Extra demerits for the last of several lines. Violation is set only by the word count, minimum
  // width and maximum ratio rules, so the flagged and slack terms cannot trigger a retry.
  double last_line(const Node& a, std::size_t b, double L, double W, bool& violation) const {
    const std::size_t n = items_.size();
    double t = a.flagged ? 5000 : 0;
    const std::uint64_t w = boxes_[std::min(b + 1, n)] - boxes_[a.next_start], total = boxes_[n];
    // A paragraph with fewer boxes than min_words is exempt. One word where three are wanted costs
    // 5e6 times 4.
    if (shape_.min_words >= 2 && total >= shape_.min_words && w < shape_.min_words)
      t += 5e6 * std::pow(double(shape_.min_words - w), 2), violation = true;
    const double product = std::clamp(double{shape_.min_width_ratio}, 0.0, 1.0) * W;
    const double required =
        std::isnan(product) ? shape_.min_width_pt : std::max(double{shape_.min_width_pt}, product);
    if (required > 0 && required > L + 0.0001) {
      const double s = required - L;
      // Required 90 with natural width 81 gives (1 + 1)^2 * 5e6 + 45000 = 20045000.
      t += std::pow(s / std::max(required, 1.0) * 10 + 1, 2) * 5e6 + 5000 * s, violation = true;
    }
    const double m = shape_.last_line_max_ratio;
    if (m > 0 && m < 1 && L > m * W + 0.0001) t += (L - m * W + 1) * 1e5, violation = true;
    if (W > 0 && W - L > 0) {
      // The share of the line left empty, from 0 to 1.
      const double q = std::min(1.0, (W - L) / W);
      if (shape_.balance_slack) {
        t += 0.5 * std::pow(100 * q * q * q + 1, 2);
        if (q > 0.5 && a.ratio > 0.5) t += 500 * q * a.ratio;
      } else if (!uniform()) {
        t += 20 * q * q * q;
      }
    }
    return t;
  }

  // Held by reference, so the items and the shape must outlive the breaker.
  const std::vector<KnuthPlassItem>& items_;
  const LineShape& shape_;
  std::vector<std::size_t> candidates_;
  std::vector<double> width_, stretch_, shrink_;
  std::vector<std::uint64_t> boxes_;
  bool no_negative_shrink_ = true;
};

}  // namespace vmr::typeset::reference
