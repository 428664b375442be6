// The text functions of the built-in plugins, as tables of texts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vmr/plugins/text_plugins.hpp"

namespace vmr::plugins {
namespace {

// These are macros so that they join the string literals beside them at compile time, and they
// make characters visible that could not be told apart in the source.
#define WJ "\u2060"
#define NBSP "\u00A0"

struct Rewrite {
  const char* what;
  std::string in;
  std::string out;
};

TEST(text_plugins, ShieldTable) {
  // The rows mark the limits of a pair: one or two prefix letters on the first name are accepted
  // and three are not, and a second space or a prefix on the second word prevents the join. Inputs
  // that already have a joiner must end with exactly one on each side of the mark.
  const Rewrite cases[] = {
      {"name pair", "יהוה צבאות", "יהוה" NBSP "צבאות"},
      {"pair, one prefix letter", "ויהוה צבאות", "ויהוה" NBSP "צבאות"},
      {"pair, two prefix letters", "וכיהוה צבאות", "וכיהוה" NBSP "צבאות"},
      {"three prefix letters", "ובליהוה צבאות", "ובליהוה צבאות"},
      {"lord then the name", "אדני יהוה", "אדני" NBSP "יהוה"},
      {"pair inside a sentence", "ויאמר אל שדי.", "ויאמר אל" NBSP "שדי."},
      {"second word with a prefix", "יהוה וצבאות", "יהוה וצבאות"},
      {"two spaces", "יהוה  צבאות", "יהוה  צבאות"},
      {"he and apostrophe first", "ה' צבאות", "ה' צבאות"},
      {"he, hyphen, name", "ה-אלהים", "ה" WJ "-" WJ "אלהים"},
      {"prefix, maqaf, name", "ו־יהוה", "ו" WJ "־" WJ "יהוה"},
      {"prefix, hyphen, he apostrophe", "ב-ה'", "ב" WJ "-" WJ "ה'"},
      {"two prefixes, maqaf, he geresh", "וב־ה׳", "וב" WJ "־" WJ "ה׳"},
      {"he apostrophe without prefix", "-ה'", "-ה'"},
      {"ordinary hyphenated words", "בית-ספר", "בית-ספר"},
      {"joined form stays out of pairs", "ה-אלהים צבאות", "ה" WJ "-" WJ "אלהים צבאות"},
      {"already joined", "ה" WJ "-" WJ "אלהים", "ה" WJ "-" WJ "אלהים"},
      {"joiner on one side", "ה" WJ "-אלהים", "ה" WJ "-" WJ "אלהים"},
      {"joiner after the mark", "ה-" WJ "אלהים", "ה" WJ "-" WJ "אלהים"},
      {"pointed pair", "יְהוָה צְבָאוֹת", "יְהוָה" NBSP "צְבָאוֹת"},
      {"pointed joined form", "הָ-אֱלֹהִים", "הָ" WJ "-" WJ "אֱלֹהִים"},
      {"no Hebrew", "a-b c", "a-b c"},
      {"empty", "", ""},
  };
  for (const Rewrite& c : cases) {
    const TextRewrite once = shield_holy_names(c.in);
    EXPECT_EQ(once.text, c.out) << c.what;
    // A second pass over the result must add nothing, or joiners would pile up whenever a shielded
    // text is processed again.
    EXPECT_EQ(shield_holy_names(once.text).text, once.text) << c.what << ": not idempotent";
  }
}

TEST(text_plugins, AcronymTable) {
  // A double quote changes only between Hebrew letters, looking past points and joiners. An
  // apostrophe changes after one or two letters at a word's end: "רש'" does, "רשי'" with three
  // does not.
  const Rewrite cases[] = {
      {"acronym", "רמב\"ם", "רמב״ם"},
      {"pointed letter before the quote", "תַּנ\"ך", "תַּנ״ך"},
      {"joiner after the quote", "רמב\"" WJ "ם", "רמב״" WJ "ם"},
      {"quote after a space", "אמר \"שלום", "אמר \"שלום"},
      {"quote before a space", "שלום\" אמר", "שלום\" אמר"},
      {"one letter, apostrophe, space", "ר' יוסי", "ר׳ יוסי"},
      {"two letters at the end", "אמר רש'", "אמר רש׳"},
      {"three letters", "אמר רשי' כך", "אמר רשי' כך"},
      {"four letters", "שלום' עולם", "שלום' עולם"},
      {"ASCII letters", "don't", "don't"},
      {"ASCII before the letter", "xר' יוסי", "xר' יוסי"},
      {"apostrophe inside a word", "ג'ירפה", "ג'ירפה"},
      {"apostrophe first", "'א", "'א"},
      {"after an earlier geresh", "א׳ב' ג", "א׳ב' ג"},
  };
  for (const Rewrite& c : cases) {
    const TextRewrite styled = style_acronyms(c.in);
    EXPECT_EQ(styled.text, c.out) << c.what;
    // Each sign replaces one character with one, so no offset moves, and move_span returns spans
    // as they are for an empty list.
    EXPECT_TRUE(styled.changes.empty()) << c.what;
  }
}

TEST(text_plugins, FindHolyNamesInPointedText) {
  // The name list puts the tetragrammaton first; the answer is by position.
  // A name's length runs over its marks up to the next letter or sign.
  EXPECT_EQ(find_holy_names("אֱלֹהִים יְהוָה"),
            (std::vector<HolyNameOccurrence>{{"אלהים", 0, 8}, {"יהוה", 9, 6}}));
  // The prefix puts the start at 1, and five letters plus the joiner inside make the length 6. The
  // end of "ישראל" is not reported as a name.
  EXPECT_EQ(find_holy_names("ואל" WJ "הים, ישראל"),
            (std::vector<HolyNameOccurrence>{{"אלהים", 1, 6}}));
  EXPECT_TRUE(find_holy_names("יה וה").empty());
}

TEST(text_plugins, EqualStartsPutTheLongerFirst) {
  // The longest name stands last, so neither list order nor a search that stops at the first hit
  // could give the expected result. Overlapping hits are all kept: lengths 4 and 2 at offset 0,
  // then 3 at offset 1.
  constexpr std::array<std::u32string_view, 3> names = {U"יה", U"הוה", U"יהוה"};
  EXPECT_EQ(find_names("יהוה", names),
            (std::vector<HolyNameOccurrence>{{"יהוה", 0, 4}, {"יה", 0, 2}, {"הוה", 1, 3}}));
}

}  // namespace
}  // namespace vmr::plugins
