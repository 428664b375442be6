#pragma once
// Text that the built-in faces do not all have: punctuation after accented
// and plain words, pointed final kaf, box drawing, dashes and quotation
// marks, the Hebrew punctuation marks and Latin inside Hebrew. Shared by the
// shaping tests and the print check's.
#include <array>
#include <string_view>

namespace vmr::typeset::test {

struct FallbackString {
  std::string_view name;
  std::string_view text;
};

inline constexpr std::array<FallbackString, 14> kFallbackStrings{{
    {"full stop after an accented word", "מוֹדַ֣ע."},
    {"full stop after a plain word", "מוֹדַע."},
    {"semicolon and colon after accents", "מוֹדַ֣ע; אֱלֹהִ֑ים:"},
    {"final kaf with sheva, qamats, dagesh", "לְךָ֙ מֶלֶךְ ךּ"},
    {"pointed commentary words", "רַשִׁ״י פֵּירֵשׁ בְּדִבּוּר הַמַּתְחִיל"},
    {"box drawing between cells", "תא│תא"},
    {"dashes", "א–ב — ג"},
    {"quotation marks", "„שלום” “ע” «ב»"},
    {"geresh and gershayim", "ר׳ רז״ל"},
    {"maqaf, paseq, sof pasuq", "כָּל־הָאָ֑רֶץ ׀ וַיְהִי׃"},
    {"nun hafukha", "׆ בִּנְסֹ֖עַ"},
    {"Latin in a Hebrew run", "ראה Genesis 1:1 שם"},
    {"typographic apostrophe and ellipsis", "don’t…"},
    {"a mark before any letter", "֑א"},
}};

// The built-in faces, by their face names.
inline constexpr std::array<std::string_view, 6> kBuiltinFaceNames{
    "Frank Ruhl Libre",  "Frank Ruhl Libre Bold", "Noto Rashi Hebrew",
    "Noto Rashi Hebrew Bold", "Noto Serif Hebrew", "David Libre"};

}  // namespace vmr::typeset::test
