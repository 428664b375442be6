#pragma once
// Bidirectional levels of a paragraph (the Unicode Bidirectional Algorithm,
// paragraph level from the first strong character) and the reordering of a
// line's pieces by their levels (rule L2).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vmr::typeset {

struct BidiLevels {
  std::vector<std::uint8_t> levels;  // one per byte of the text
  bool is_rtl = false;               // the first paragraph's level is odd
};

// Never fails: text the algorithm cannot take is left to right at level 0.
BidiLevels paragraph_bidi_levels(std::string_view text);

// The visual order of pieces with these levels, as indexes into `levels`:
// from the highest level down to the lowest odd one, every maximal sequence
// at or above the current level is reversed.
std::vector<std::size_t> visual_order(std::span<const std::uint8_t> levels);
// The same into `order`, whose room is reused.
void visual_order(std::span<const std::uint8_t> levels, std::vector<std::size_t>& order);

}  // namespace vmr::typeset
