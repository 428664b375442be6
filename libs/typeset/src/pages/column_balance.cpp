/*
 * Lowers the last lines of short columns towards a common bottom by widening the gaps between
 * lines. One pass over the frames settles how bottoms are measured, a second picks the frames that
 * take part, and the target is computed from those. Each of them then spreads its missing height
 * over its gaps by weight and reports the change.
 */
#include "pages/column_balance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vmr::typeset {
namespace {

bool takes_part(const FrameLayout& frame, std::size_t min_lines) {
  if (frame.lines.empty()) return false;
  const auto text_lines = static_cast<std::size_t>(std::count_if(
      frame.lines.begin(), frame.lines.end(), [](const LineLayout& l) { return !l.is_drop_cap; }));
  return text_lines >= min_lines;
}

}  // namespace

std::vector<ColumnBalanceAdjustment> balance_column_heights(std::span<FrameLayout> frames,
                                                            const BalanceOptions& options) {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (const FrameLayout& frame : frames) {
    if (std::isnan(frame.rect.y)) continue;
    lo = std::min(lo, frame.rect.y);
    hi = std::max(hi, frame.rect.y);
  }
  // Frames whose tops differ by more than 1 pt are compared by position on the page; otherwise the
  // baselines inside the frames are compared directly. With no usable top, hi - lo is negative
  // infinity and the second way applies.
  const bool on_page = hi - lo > 1.0f;
  auto bottom_of = [&](const FrameLayout& frame) {
    const float last = frame.lines.back().baseline_y;
    return on_page ? frame.rect.y + last : last;
  };

  std::vector<std::size_t> taking;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (takes_part(frames[k], options.min_lines)) taking.push_back(k);
  }
  std::vector<ColumnBalanceAdjustment> out;
  if (taking.empty()) return out;

  float target = 0;
  switch (options.target.kind) {
    case BalanceTarget::Kind::Tallest:
      for (std::size_t k : taking) {
        const float b = bottom_of(frames[k]);
        if (!std::isnan(b)) target = std::max(target, b);
      }
      break;
    case BalanceTarget::Kind::Explicit:
      target = options.target.target_pt;
      break;
    case BalanceTarget::Kind::Mean: {
      float sum = 0;
      for (std::size_t k : taking) sum += bottom_of(frames[k]);
      target = sum / static_cast<float>(taking.size());
      break;
    }
  }

  const float inner_cap = options.inner_gap_cap_pt;
  const float boundary_cap = options.boundary_gap_cap_pt;
  for (std::size_t k : taking) {
    FrameLayout& frame = frames[k];
    std::vector<LineLayout>& lines = frame.lines;
    const float last = lines.back().baseline_y;
    const float gap = target - bottom_of(frame);
    // A frame with a height limits the stretch to what is left below its last line. A height of
    // zero or less sets no limit beyond the gap itself.
    const float room = std::max(frame.rect.height > 0 ? frame.rect.height - last : gap, 0.0f);
    float amount = std::min(gap, room);
    const ColumnBalanceAdjustment unchanged{frame.flow_id, 0, last, last, 0};
    // Written as a negation so that NaN also ends here, together with amounts of half a point or
    // less.
    if (!(amount > 0.5f)) {
      out.push_back(unchanged);
      continue;
    }
    if (lines.size() < 2) continue;

    float drop_cap_height = 0;
    for (const LineLayout& line : lines) {
      if (line.is_drop_cap) {
        drop_cap_height = line.height;
        break;
      }
    }
    struct Gap {
      float weight = 0;
      float cap = 0;
    };
    std::vector<Gap> gaps(lines.size() - 1);
    float sum = 0;
    const std::optional<core::Ulid>& first_paragraph = lines.front().paragraph_id;
    for (std::size_t m = 0; m + 1 < lines.size(); ++m) {
      const LineLayout& a = lines[m];
      const LineLayout& b = lines[m + 1];
      if (a.is_drop_cap) continue;
      // Lines of the first paragraph that sit beside the drop cap keep their spacing. With a cap
      // 40 high, a gap ending at baseline 39 is skipped and one ending at 58 can stretch.
      if (drop_cap_height > 0 && a.paragraph_id == first_paragraph &&
          b.baseline_y <= drop_cap_height + 0.5f)
        continue;
      if (a.paragraph_id == b.paragraph_id) {
        gaps[m] = Gap{std::max(inner_cap, 0.5f), inner_cap};
      } else {
        gaps[m] = Gap{std::max(boundary_cap, 1.0f), boundary_cap};
      }
      sum += gaps[m].weight;
    }
    if (!(sum > 0)) {
      out.push_back(unchanged);
      continue;
    }
    amount = std::min(amount, sum);
    float added = 0;
    std::size_t stretched = 0;
    for (std::size_t m = 0; m < gaps.size(); ++m) {
      if (gaps[m].weight > 0) {
        // Three inner gaps of weight 3.5 and one boundary gap of 16 sum to 26.5. An amount of 10
        // gives each inner gap about 1.32 and the boundary about 6.04.
        const float share = gaps[m].weight / sum * amount;
        added += std::isnan(gaps[m].cap) ? share : std::min(share, gaps[m].cap);
        ++stretched;
      }
      // The shift accumulates, so a line after an unstretched gap still moves by what the gaps
      // above it added.
      lines[m + 1].baseline_y += added;
    }
    out.push_back({frame.flow_id, stretched, last, lines.back().baseline_y, added});
  }
  return out;
}

}  // namespace vmr::typeset
