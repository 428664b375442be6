#pragma once
// Paragraphs and laid-out lines for the paragraph layout tests.
#include <string>
#include <vector>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset::testing {

inline core::ParagraphNode paragraph(std::string text) {
  core::ParagraphNode p;
  p.id = core::Ulid{1, 2};
  p.index = core::OrderKey{"a0"};
  p.style_id = "default-body";
  p.text = std::move(text);
  return p;
}

// The built-in faces, built once for the whole test run.
inline const FontStore& font_store() {
  static const FontStore store = build_font_store();
  return store;
}

inline float right_edge(const LineLayout& line) {
  return line.glyphs.empty() ? line.x_offset : line.glyphs.back().x + line.glyphs.back().width;
}

inline float advance_sum(const LineLayout& line) {
  float s = 0;
  for (const auto& g : line.glyphs) s += g.width;
  return s;
}

}  // namespace vmr::typeset::testing
