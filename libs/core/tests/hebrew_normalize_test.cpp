/*
 * Checks normalize_hebrew_text with tables of code points, exact bytes and malformed input. The
 * expected values fix the order inside a run of marks: shin dot, dagesh, vowel, meteg, accents,
 * then upper dot or varika. Cases are written as UTF-32 so that single marks stay readable, and
 * cps turns input and expected text into UTF-8 before they are compared.
 */
#include "vmr/core/hebrew_normalize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vmr/base/utf8.hpp"

namespace {

using vmr::core::normalize_hebrew_text;

std::string cps(std::u32string_view text) { return vmr::utf8::from_u32(text); }

constexpr char32_t kBet = 0x05D1, kGimel = 0x05D2, kShin = 0x05E9;
constexpr char32_t kQamats = 0x05B8, kPatah = 0x05B7, kDagesh = 0x05BC, kShinDot = 0x05C1, kMeteg = 0x05BD;
constexpr char32_t kEtnahta = 0x0591, kSegolta = 0x0592, kShalshelet = 0x0593, kUpperDot = 0x05C4,
                   kVarika = 0xFB1E;
// These four hold their place and end a run, so marks do not cross them. In the sof pasuq row the
// dagesh stays behind the qamats; in one run it would move ahead.
constexpr char32_t kMaqaf = 0x05BE, kPaseq = 0x05C0, kSofPasuq = 0x05C3, kNunHafukha = 0x05C6;

TEST(HebrewNormalize, OrdersEachMarkRunByClass) {
  struct Case {
    const char* what;
    std::u32string input, expected;
  };
  // NFC orders marks by combining class: etnahta (220) moves ahead of segolta (230), while
  // shalshelet and segolta (both 230) keep their input order. The upper dot is 230 too, so its
  // move behind segolta comes from the Hebrew ordering, and the acute blocks that move.
  const Case cases[] = {
      {"empty", U"", U""},
      {"bet qamats dagesh", {kBet, kQamats, kDagesh}, {kBet, kDagesh, kQamats}},
      {"bet dagesh qamats", {kBet, kDagesh, kQamats}, {kBet, kDagesh, kQamats}},
      {"shin qamats shin-dot", {kShin, kQamats, kShinDot}, {kShin, kShinDot, kQamats}},
      {"accent meteg vowel", {kBet, kEtnahta, kMeteg, kPatah}, {kBet, kPatah, kMeteg, kEtnahta}},
      {"two accents keep NFC order", {kBet, kShalshelet, kSegolta}, {kBet, kShalshelet, kSegolta}},
      {"accents reordered by NFC first", {kBet, kSegolta, kEtnahta}, {kBet, kEtnahta, kSegolta}},
      {"run without a letter", {kQamats, kDagesh, U' ', kBet}, {kDagesh, kQamats, U' ', kBet}},
      {"upper dot last", {kBet, kUpperDot, kSegolta}, {kBet, kSegolta, kUpperDot}},
      {"varika last", {kBet, kVarika, kDagesh, kQamats}, {kBet, kDagesh, kQamats, kVarika}},
      {"combining acute splits the run", {kBet, kUpperDot, 0x0301, kSegolta}, {kBet, kUpperDot, 0x0301, kSegolta}},
      {"maqaf ends a run",
       {kBet, kQamats, kDagesh, kMaqaf, kGimel, kQamats, kDagesh},
       {kBet, kDagesh, kQamats, kMaqaf, kGimel, kDagesh, kQamats}},
      {"paseq, sof pasuq, nun hafukha stay",
       {kBet, kPaseq, kQamats, kSofPasuq, kDagesh, kNunHafukha},
       {kBet, kPaseq, kQamats, kSofPasuq, kDagesh, kNunHafukha}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_hebrew_text(cps(c.input)), cps(c.expected)) << c.what;
}

// The input is already in NFC order (qamats 18, dagesh 21), so the swap is the Hebrew ordering's
// own work. Literal bytes keep the check independent of cps.
TEST(HebrewNormalize, GivesExactBytes) {
  // bet + qamats + dagesh: bet, dagesh, qamats.
  EXPECT_EQ(normalize_hebrew_text("\xD7\x91\xD6\xB8\xD6\xBC"), "\xD7\x91\xD6\xBC\xD6\xB8");
}

TEST(HebrewNormalize, TextWithoutHebrewMarksIsItsNfcForm) {
  EXPECT_EQ(normalize_hebrew_text("Cafe\xCC\x81 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
            "Caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  // Presentation forms decompose and stay decomposed; their marks are ordered.
  EXPECT_EQ(normalize_hebrew_text(cps(std::u32string{0xFB2A, kQamats})), cps(std::u32string{kShin, kShinDot, kQamats}));
}

TEST(HebrewNormalize, MalformedBytesBecomeReplacementCharacters) {
  // FF cannot occur in UTF-8, and D7 is a lead byte whose second byte is absent. The test asks for
  // at least one U+FFFD and does not fix how many.
  const std::string out = normalize_hebrew_text("a\xFF\xD7");
  EXPECT_TRUE(vmr::utf8::is_valid(out));
  EXPECT_EQ(out.substr(0, 1), "a");
  EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(HebrewNormalize, MarkOrderNoLongerMatters) {
  // The marks of b are those of a in reverse. Comparing with a itself also shows that an ordered
  // run comes back unchanged, and that no mark is dropped.
  const std::u32string a = {kShin, kShinDot, kDagesh, kQamats, kMeteg, kEtnahta};
  const std::u32string b = {kShin, kEtnahta, kMeteg, kQamats, kDagesh, kShinDot};
  EXPECT_EQ(normalize_hebrew_text(cps(a)), normalize_hebrew_text(cps(b)));
  EXPECT_EQ(normalize_hebrew_text(cps(b)), cps(a));
}

}  // namespace
