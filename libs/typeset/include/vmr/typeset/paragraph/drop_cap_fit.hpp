#pragma once
// The initial of a drop-cap paragraph: its letters split off the text, set
// bold at a size that spans the configured lines, measured by its real ink,
// shrunk when it would not fit, and placed at the paragraph's start side.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/styles.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

struct DropCapSplit {
  std::string text;  // the drop-cap letters
  std::string rest;  // the text after them
  std::uint64_t drop_offset = 0;  // byte offset of text in the paragraph text
  std::uint64_t rest_offset = 0;  // byte offset of rest
};

DropCapSplit split_drop_cap_text(std::string_view text, const core::DropCapConfig& config);

// y grows downwards from the baseline, so a letter's top is negative.
struct InkBounds {
  float x_min = 0;
  float x_max = 0;
  float y_min = 0;
  float y_max = 0;
};

// The ink of a shaped run from its glyph outlines; glyphs without an outline,
// and every glyph when `face` is null, count as an estimated box 0.78 em above
// and 0.22 em below the baseline.
InkBounds run_ink_bounds(std::span<const ShapedGlyph> glyphs, float run_width, float font_size,
                         const ShapingFace* face);

struct DropCapRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct DropCapExclusion {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float margin = 0;
};

// Coordinates: x from the left edge of the paragraph's measure, y down from
// the top of the initial's box.
struct DropCapFit {
  std::string text;
  std::string rest;
  std::vector<PositionedGlyph> glyphs;
  std::string face_name;
  std::uint64_t drop_offset = 0;
  std::uint64_t rest_offset = 0;
  DropCapRect ink;
  DropCapRect frame;  // y is always 0
  float font_size = 0;
  float baseline = 0;  // below the top of the box
  DropCapExclusion exclusion;
};

// Nothing when the configuration is off, there is no room or no letters.
// `config.font_family` is the face to use ("Frank Ruhl Libre" when absent).
std::optional<DropCapFit> fit_drop_cap(std::string_view text, const core::DropCapConfig& config,
                                       const FontStore& store, float available_width, float line_height, bool rtl);

}  // namespace vmr::typeset
