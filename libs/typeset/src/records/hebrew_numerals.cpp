/*
 * Spells a number in Hebrew letters by adding letter values from the largest down.
 * format_hebrew_numeral splits off the thousands, has append_group spell them and the remainder,
 * and places the punctuation itself. Zero gives an empty string, and a number above
 * kMaxHebrewNumeral comes back as decimal digits.
 */
#include "vmr/typeset/records/hebrew_numerals.hpp"

#include <array>
#include <string_view>

namespace vmr::typeset {
namespace {

constexpr std::string_view kGeresh = "\u05F3";
constexpr std::string_view kGershayim = "\u05F4";

// Index 1..9 of each table; index 0 unused.
constexpr std::array<std::string_view, 10> kUnits{"", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"};
constexpr std::array<std::string_view, 10> kTens{"", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"};

struct Exception {
  std::uint32_t value;
  std::string_view letters;
};

// Groups whose regular spelling would make an ill-sounding word.
constexpr std::array<Exception, 9> kExceptions{{
    {270, "ער"},
    {272, "ערב"},
    {275, "ערה"},
    {298, "חרצ"},
    {304, "דש"},
    {344, "שדמ"},
    {359, "נטש"},
    {698, "תרחצ"},
    {744, "תשדמ"},
}};

// Letters of a group 0..999, no punctuation.
void append_group(std::string& out, std::uint32_t g) {
  // The whole group must match: 1270 meets the entry for 270 in its lower group, while 271 is
  // spelled regularly.
  for (const auto& e : kExceptions) {
    if (e.value == g) {
      out += e.letters;
      return;
    }
  }
  while (g >= 400) {
    out += "ת";
    g -= 400;
  }
  if (g >= 300) {
    out += "ש";
    g -= 300;
  } else if (g >= 200) {
    out += "ר";
    g -= 200;
  } else if (g >= 100) {
    out += "ק";
    g -= 100;
  }
  // The hundreds are gone by now, so 115 gives ק and then 9 + 6. The regular 10 + 5 and 10 + 6
  // would spell forms of the divine name.
  if (g == 15) {
    out += "טו";
  } else if (g == 16) {
    out += "טז";
  } else {
    if (g >= 10) out += kTens[g / 10];
    if (g % 10 != 0) out += kUnits[g % 10];
  }
}

}  // namespace

std::string format_hebrew_numeral(std::uint64_t n) {
  if (n == 0) return {};
  if (n > kMaxHebrewNumeral) return std::to_string(n);
  std::string out;
  if (n >= 1000) {
    auto t = n / 1000;
    // append_group takes at most 999, so each thousand thousands is written first as 400 + 400 +
    // 200.
    while (t >= 1000) {
      out += "תתר";
      t -= 1000;
    }
    append_group(out, static_cast<std::uint32_t>(t));
    out += kGeresh;
  }
  std::string rest;
  append_group(rest, static_cast<std::uint32_t>(n % 1000));
  // Every letter is two bytes in UTF-8.
  if (rest.size() == 2) {
    out += rest;
    out += kGeresh;
  } else if (rest.size() > 2) {
    // For 5784 the thousands are already out and תשפד is left; the mark goes before its last
    // letter, giving תשפ״ד.
    out.append(rest, 0, rest.size() - 2);
    out += kGershayim;
    out.append(rest, rest.size() - 2, 2);
  }
  return out;
}

}  // namespace vmr::typeset
