#pragma once
// The TrueType subsetter: a font program that holds the glyphs of a given
// order (the glyph at position i becomes glyph i; one listed twice is there
// twice) and, after them, the
// components that its composite glyphs use, with glyf, loca, hmtx, head, hhea,
// maxp, name, post and the hinting tables brought into line.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {

struct TrueTypeSubset {
  std::vector<std::uint8_t> program;
  std::vector<std::uint16_t> glyphs;  // old glyph ids by new id, components included
};

// A place of the order that holds a copy of its glyph moved by (dx, dy)
// font units: a composite glyph of that one component, with its advance and
// a side bearing moved with it. Places in ascending order.
struct GlyphShift {
  std::uint16_t place = 0;
  std::int16_t dx = 0, dy = 0;
};

// The error is one of the fixed failure texts ("unknown font kind",
// "malformed font", "overflow occurred").
std::expected<TrueTypeSubset, std::string> build_truetype_subset(
    const typeset::sfnt::Face& face, std::span<const std::uint16_t> order,
    std::span<const GlyphShift> shifts = {});

}  // namespace vmr::pdf
