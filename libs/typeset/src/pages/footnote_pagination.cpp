/*
 * Shares out the height at the foot of a page among footnote flows, then cuts each flow's waiting
 * lines to the height it got. The allocation step gives one height per flow that has text. The two
 * cutting functions take lines from the front of the span and report in `taken` how many went in,
 * so the next band starts at that index. Nothing is kept between calls, and the input lines are
 * copied, not changed.
 */
#include "pages/footnote_pagination.hpp"

#include <algorithm>
#include <cmath>

namespace vmr::typeset {
namespace {

// Share of the available height that all bands together may fill before scaling sets in; a request
// with a larger ratio of its own raises it.
constexpr float kJointShare = 0.4f;

float total_height(std::span<const LineLayout> lines) {
  float sum = 0;
  for (const LineLayout& line : lines) sum += line.height;
  return sum;
}

}  // namespace

std::vector<FootnoteBandAllocation> allocate_footnote_bands(
    std::span<const FootnoteBandRequest> requests, float available) {
  std::vector<FootnoteBandAllocation> out;
  // Written as a negated comparison so that a NaN height is turned away too.
  if (requests.empty() || !(available > 0)) return out;
  float share = kJointShare;
  for (const FootnoteBandRequest& request : requests) {
    const float total = total_height(request.lines);
    if (request.lines.empty() || !(total > 0)) continue;
    const FootnoteBandSettings& s = request.settings;
    // Text set in columns needs only its share of the height: 100 pt of lines in 2 columns asks
    // for 50.
    const float per_column = total / static_cast<float>(std::max<std::uint32_t>(s.columns, 1));
    const float h =
        std::isnan(s.min_band_height_pt) ? per_column : std::max(per_column, s.min_band_height_pt);
    // A ratio that is not above 0 sets no cap: a band of no height would
    // hold the notes back for ever.
    const bool capped = s.max_band_height_ratio > 0;
    // The cap is applied after the minimum and wins over it here: with 600 pt available and a
    // ratio of 0.4 no band asks for more than 240.
    const float cap = s.max_band_height_ratio * available;
    out.push_back({request.flow_id, capped && !std::isnan(cap) ? std::min(h, cap) : h,
                   s.min_band_height_pt});
    if (s.max_band_height_ratio > 0) share = std::max(share, s.max_band_height_ratio);
  }
  float sum = 0;
  for (const FootnoteBandAllocation& a : out) sum += a.height;
  const float joint = share * available;
  // Bands that ask for too much shrink in proportion: two of 200 pt under a joint limit of 240 get
  // 120 each. A minimum is put back after the scaling, so the sum can still end above the limit.
  if (sum > joint) {
    for (FootnoteBandAllocation& a : out) {
      const float scaled = a.height * joint / sum;
      a.height = std::isnan(a.min_height) ? scaled : std::max(scaled, a.min_height);
    }
  }
  return out;
}

FootnoteSlice paginate_footnotes(std::span<const LineLayout> lines, float band_height,
                                 const FootnoteBandSettings& settings) {
  FootnoteSlice slice;
  if (lines.empty() || !(band_height > 0)) return slice;
  float used = 0;
  std::size_t i = 0;
  // The first line goes in even when it is taller than the band. The cuts below also leave at
  // least one line, so a caller with a positive height moves forward on each call.
  while (i < lines.size() && (i == 0 || used + lines[i].height <= band_height)) {
    used += lines[i].height;
    LineLayout copy = lines[i];
    copy.line_index = i;
    copy.baseline_y = used;
    slice.lines.push_back(std::move(copy));
    ++i;
  }
  std::size_t end = i;
  // Widows and orphans matter only when the cut falls inside a paragraph; lines without a
  // paragraph id are cut where the height ends.
  if (i < lines.size() && lines[i - 1].paragraph_id &&
      lines[i].paragraph_id == lines[i - 1].paragraph_id) {
    const auto& id = lines[i].paragraph_id;
    std::size_t before = 0;
    for (std::size_t k = i; k > 0 && lines[k - 1].paragraph_id == id; --k) ++before;
    std::size_t after = 0;
    for (std::size_t k = i; k < lines.size() && lines[k].paragraph_id == id; ++k) ++after;
    const std::size_t o = std::max<std::size_t>(settings.orphans, 1);
    const std::size_t w = std::max<std::size_t>(settings.widows, 1);
    if (before >= o && after >= w) {
      end = i;
    } else if (before >= o && after < w && before >= o + w - after) {
      // Hands just enough lines to the next band. With both minimums at 2, 4 lines before the cut
      // and 1 after, one line moves over and the split becomes 3 and 2.
      end = i - (w - after);
    } else if (before < i) {
      // No split keeps both minimums, so the paragraph moves on whole. One that fills the band
      // from its first line stays cut where it was, or the band would be empty.
      end = i - before;
    }
  }
  if (end < i) {
    slice.lines.resize(end);
    used = total_height(slice.lines);
  }
  slice.taken = end;
  slice.height = used;
  slice.has_more = end < lines.size();
  return slice;
}

FootnoteSlice paginate_footnotes_limited(std::span<const LineLayout> lines, float width,
                                         float height, const FootnoteBandSettings& settings,
                                         bool rtl) {
  if (!(width > 0) || !(height > 0) || lines.empty()) return {};
  if (settings.columns <= 1) return paginate_footnotes(lines, height, settings);
  const float columns = static_cast<float>(settings.columns);
  const float gap = settings.column_gap_pt;
  // Width of one column: 300 pt with 2 columns and a gap of 20 gives 140. Right to left, the first
  // column then starts at 160 and the second at 0. The floor of 10 pt keeps the width positive
  // when the gaps use up the band.
  const float f = std::max(width - (columns - 1) * gap, 10.0f) / columns;
  FootnoteSlice slice;
  std::size_t next = 0;
  for (std::uint32_t l = 0; l < settings.columns && next < lines.size(); ++l) {
    const float fl = static_cast<float>(l);
    const float x = rtl ? width - (fl + 1) * f - fl * gap : fl * (f + gap);
    float used = 0;
    bool empty = true;
    while (next < lines.size() && (empty || used + lines[next].height <= height)) {
      const LineLayout& line = lines[next];
      used += line.height;
      LineLayout copy = line;
      // Glyph positions already include the line's old offset, so they move by the difference and
      // not by the whole new x.
      const float shift = x - line.x_offset;
      copy.glyphs.transform([shift](PositionedGlyph& glyph) { glyph.x += shift; });
      copy.x_offset = x;
      copy.width = f;
      copy.baseline_y = used;
      copy.line_index = next;
      slice.lines.push_back(std::move(copy));
      empty = false;
      ++next;
    }
    // Columns are filled one after the other to the full height, not balanced, so the tallest one
    // gives the slice's height.
    slice.height = std::max(slice.height, used);
  }
  slice.taken = next;
  slice.has_more = next < lines.size();
  return slice;
}

}  // namespace vmr::typeset
