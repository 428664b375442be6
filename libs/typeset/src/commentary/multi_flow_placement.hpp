#pragma once
// One multi-flow page placed: the footnote bands reserved at the foot from
// the bottom up, the columns solved in the height left above them, and, when
// the main text (or a commentary) ends well above the foot of its column, its
// frame shortened to the text with an expansion frame opened below it, across
// that column, for a commentary to run on in.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/typeset/commentary/multi_flow_frames.hpp"
#include "vmr/typeset/commentary/page_template.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// The suffix of a frame in which a commentary runs on below a shortened one.
inline constexpr std::string_view kExpansionSuffix = "_expansion";

// The least empty height at the foot of a column for which it is shortened.
inline constexpr float kShortenMarginPt = 30.0f;

struct ShortenedFlow {
  std::string flow_id;
  float height = 0;
};

struct PagePlacementRequest {
  float page_width = 0;
  float page_height = 0;
  float inside = 0;
  float outside = 0;
  float top = 0;  // margins above and below the text
  float bottom = 0;
  bool mirror = false;
  bool expand_main = false;  // shorten the main frame to the main text
  float main_text_height = 0;
  bool want_footnote_band = false;
  float footnote_band_height = 0;
  std::optional<std::string_view> expansion_flow_id;
  std::optional<ShortenedFlow> shortened_flow;
};

struct MultiFlowPlacement {
  std::vector<FrameRect> frames;       // the columns, then at most one expansion frame
  std::vector<FrameRect> band_frames;  // the bottom-most first
  std::optional<FrameRect> primary_band;
};

// Never fails.
MultiFlowPlacement place_multi_flow_page(std::span<const FrameTemplate> frames,
                                         PagePlacementRequest request);

}  // namespace vmr::typeset
