#pragma once
// Numbers in Hebrew letters (gematria), punctuated as printed books do: a
// geresh after a single letter, a gershayim before the last letter of a group.
#include <cstdint>
#include <string>

namespace vmr::typeset {

// The largest number written in letters; the thousands are spelled by
// repeating a group per thousand thousands, so the text grows with the number
// and larger numbers are written in decimal digits instead.
inline constexpr std::uint64_t kMaxHebrewNumeral = 999'999'999;

// 0 gives the empty text. Never fails.
std::string format_hebrew_numeral(std::uint64_t n);

}  // namespace vmr::typeset
