#pragma once
// Footnote bands at the foot of a page: how tall each band may be, and which
// of the waiting footnote lines go into it, keeping widow and orphan
// minimums at a single-column band's end. The lines were laid out beforehand
// at the band's width; here they are only chosen and positioned.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

struct FootnoteBandSettings {
  std::string apparatus_id;
  std::uint32_t columns = 1;
  float column_gap_pt = 0;
  float max_band_height_ratio = 0.4f;
  float min_band_height_pt = 20;
  float space_above_pt = 6;  // read by the callers
  std::uint8_t orphans = 2;  // 0 counts as 1
  std::uint8_t widows = 2;   // 0 counts as 1
};

struct FootnoteBandRequest {
  std::string flow_id;
  std::vector<LineLayout> lines;  // still waiting, in order
  FootnoteBandSettings settings;
};

struct FootnoteBandAllocation {
  std::string flow_id;
  float height = 0;
  float min_height = 0;
};

struct FootnoteSlice {
  std::vector<LineLayout> lines;  // positioned within the band
  std::size_t taken = 0;
  float height = 0;
  bool has_more = false;
};

// One allocation per request with text, in request order.
std::vector<FootnoteBandAllocation> allocate_footnote_bands(
    std::span<const FootnoteBandRequest> requests, float available_height);

FootnoteSlice paginate_footnotes(std::span<const LineLayout> lines, float band_height,
                                 const FootnoteBandSettings& settings);

// A band of the settings' columns side by side, without widow and orphan rules.
FootnoteSlice paginate_footnotes_limited(std::span<const LineLayout> lines, float band_width,
                                         float band_height, const FootnoteBandSettings& settings,
                                         bool rtl);

}  // namespace vmr::typeset
