/*
 * Checks format_hebrew_numeral against tables of numbers and their expected letters, then at the
 * largest number it writes in letters and just past it.
 */
#include "vmr/typeset/records/hebrew_numerals.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vmr::typeset {
namespace {

struct Case {
  std::uint64_t n;
  const char* text;
};

// 15 and 16 are written as 9+6 and 9+7. Thousands form a group of their own ending in a geresh:
// 5785 is 5, geresh, then 400+300+80+5. An empty last group adds nothing, so 1000 reads the same
// as 1.
TEST(HebrewNumerals, WritesLettersWithGereshAndGershayim) {
  const Case cases[] = {
      {0, ""},
      {1, "א׳"},
      {10, "י׳"},
      {11, "י״א"},
      {15, "ט״ו"},
      {16, "ט״ז"},
      {17, "י״ז"},
      {100, "ק׳"},
      {115, "קט״ו"},
      {116, "קט״ז"},
      {271, "רע״א"},
      {400, "ת׳"},
      {800, "ת״ת"},
      {999, "תתקצ״ט"},
      {1000, "א׳"},
      {5000, "ה׳"},
      {5785, "ה׳תשפ״ה"},
      {5015, "ה׳ט״ו"},
      {15000, "טו׳"},
      {1000000, "תתר׳"},
      {1001001, "תתרא׳א׳"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_hebrew_numeral(c.n), c.text) << c.n;
}

// 270 would run 200, 70 in descending order, but is written 70, 200. The reordering applies to the
// thousands group too, as 270000 shows.
TEST(HebrewNumerals, IllSoundingGroupsUseTheirFixedOrder) {
  const Case cases[] = {
      {270, "ע״ר"},   {272, "ער״ב"},  {275, "ער״ה"},   {298, "חר״צ"},  {304, "ד״ש"},
      {344, "שד״מ"},  {359, "נט״ש"},  {698, "תרח״צ"},  {744, "תשד״מ"}, {270000, "ער׳"},
      {5744, "ה׳תשד״מ"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_hebrew_numeral(c.n), c.text) << c.n;
}

TEST(HebrewNumerals, HugeNumbersStayBoundedAndFallBackToDigits) {
  const std::string largest = format_hebrew_numeral(kMaxHebrewNumeral);
  EXPECT_LT(largest.size(), 8000u);
  EXPECT_TRUE(largest.ends_with("׳תתקצ״ט"));
  EXPECT_EQ(format_hebrew_numeral(kMaxHebrewNumeral + 1), "1000000000");
  EXPECT_EQ(format_hebrew_numeral(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

}  // namespace
}  // namespace vmr::typeset
