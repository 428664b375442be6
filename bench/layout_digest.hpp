#pragma once
// A 64-bit digest of laid-out lines: every glyph (id, cluster, position,
// advance, size, dilation, character, font and colour), every line's text,
// box and fonts, and the visual runs. Two layouts with one digest set the
// same glyphs on the same lines; the benchmark prints it so that layouts
// before and after a change can be compared, and a test pins it.
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vmr/core/color.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::bench {

class LayoutDigest {
 public:
  void add(const std::vector<vmr::typeset::LineLayout>& lines) {
    count(lines.size());
    for (const vmr::typeset::LineLayout& line : lines) add(line);
  }

  void add(const vmr::typeset::LineLayout& line) {
    count(line.line_index);
    number(line.baseline_y);
    number(line.height);
    number(line.width);
    number(line.x_offset);
    count(line.is_rtl ? 1 : 0);
    count(line.is_drop_cap ? 1 : 0);
    text(line.text);
    count(line.fonts.size());
    for (const auto& font : line.fonts) text(font);
    count(line.colors.size());
    for (const auto& color : line.colors) text(vmr::core::color_to_css(color));
    count(line.glyphs.size());
    for (const vmr::typeset::PositionedGlyph& g : line.glyphs) {
      count(g.glyph_id);
      count(g.cluster);
      number(g.x);
      number(g.y);
      number(g.width);
      number(g.height);
      number(g.dilation);
      count(g.character ? std::uint64_t{*g.character} + 1 : 0);
      count(g.font_index);
      count(g.color_index);
      count((g.underline ? 1 : 0) | (g.italic ? 2 : 0));
    }
    count(line.visual_runs.size());
    for (const vmr::typeset::VisualRun& run : line.visual_runs) {
      text(run.text);
      text(run.font_family);
      number(run.font_size_pt);
      count(run.font_weight);
      count((run.underline ? 1 : 0) | (run.italic ? 2 : 0));
      text(run.color_css);
    }
  }

  std::uint64_t value() const { return hash_; }

 private:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;  // FNV-1a
  }
  void count(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void number(float v) { count(std::bit_cast<std::uint32_t>(v)); }
  void text(std::string_view s) {
    count(s.size());
    for (const char c : s) byte(static_cast<std::uint8_t>(c));
  }

  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

inline std::uint64_t layout_digest(const std::vector<std::vector<vmr::typeset::LineLayout>>& all) {
  LayoutDigest digest;
  for (const auto& lines : all) digest.add(lines);
  return digest.value();
}

}  // namespace vmr::bench
