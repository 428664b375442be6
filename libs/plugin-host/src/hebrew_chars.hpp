#pragma once
// The character classes the text plugins share. Fixed code-point ranges, so
// that the plugins give the same answer whatever Unicode data is installed.
namespace vmr::plugins {

inline constexpr char32_t kWordJoiner = U'\u2060';
inline constexpr char32_t kNoBreakSpace = U'\u00A0';
inline constexpr char32_t kGeresh = U'\u05F3';
inline constexpr char32_t kGershayim = U'\u05F4';
inline constexpr char32_t kMaqaf = U'\u05BE';

// Alef to tav, the final forms included.
constexpr bool is_hebrew_letter(char32_t c) {
  return c >= U'\u05D0' && c <= U'\u05EA';
}

// Points and cantillation; maqaf, paseq, sof pasuq and nun hafukha are not marks.
constexpr bool is_hebrew_mark(char32_t c) {
  if (c >= U'\u0591' && c <= U'\u05BD') return true;  // up to dagesh and meteg
  switch (c) {
    case U'\u05BF':
    case U'\u05C1':
    case U'\u05C2':
    case U'\u05C4':
    case U'\u05C5':
    case U'\u05C7':
    case U'\uFB1E':
      return true;
    default:
      return false;
  }
}

// What letter comparisons look past.
constexpr bool is_mark_or_joiner(char32_t c) {
  return is_hebrew_mark(c) || c == kWordJoiner;
}

constexpr bool is_joining_mark(char32_t c) {
  return c == U'-' || c == kMaqaf;
}

constexpr bool is_prefix_letter(char32_t c) {
  switch (c) {
    case U'ב':
    case U'ה':
    case U'ו':
    case U'כ':
    case U'ל':
    case U'מ':
    case U'ש':
      return true;
    default:
      return false;
  }
}

constexpr bool is_ascii_alnum(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

}  // namespace vmr::plugins
