/*
 * Checks the bidirectional levels given to each byte of a UTF-8 paragraph and the visual order
 * derived from levels. Fixed strings cover the direction of the paragraph, ill-formed bytes and
 * characters outside the basic plane. A larger test generates paragraphs, obtains reference levels
 * by calling ICU directly, and compares them with paragraph_bidi_levels. The visual order test
 * works on bare level lists and needs no text.
 */
#include "vmr/typeset/shaping/bidi.hpp"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <string>
#include <vector>

namespace vmr::typeset {
namespace {

TEST(ParagraphBidi, LevelsPerByteAndParagraphDirection) {
  // Hebrew first: right to left; the Latin word is embedded at level 2.
  const std::string text = "שלום abc";
  const BidiLevels b = paragraph_bidi_levels(text);
  ASSERT_EQ(b.levels.size(), text.size());
  EXPECT_TRUE(b.is_rtl);
  EXPECT_EQ(b.levels[0], 1);
  EXPECT_EQ(b.levels[1], 1) << "both bytes of a letter carry its level";
  EXPECT_EQ(b.levels[text.size() - 1], 2);

  const BidiLevels latin = paragraph_bidi_levels("abc שלום");
  EXPECT_FALSE(latin.is_rtl);
  EXPECT_EQ(latin.levels[0], 0);
  // Byte 4 is the first byte of shin, after three Latin letters and a space. In a left to right
  // paragraph Hebrew sits at level 1, whereas Latin in a right to left one rises to 2.
  EXPECT_EQ(latin.levels[4], 1);

  EXPECT_FALSE(paragraph_bidi_levels("123 ...").is_rtl) << "no strong character: left to right";
  EXPECT_TRUE(paragraph_bidi_levels("").levels.empty());
}

TEST(ParagraphBidi, InvalidBytesAndAstralCharactersKeepOneLevelPerByte) {
  // Ten bytes in all: two for alef, two ill-formed ones, four for the emoji and two for bet. The
  // levels must match that count, or later byte offsets would point at the wrong level.
  const std::string text = "א\xff\xfe😀ב";
  const BidiLevels b = paragraph_bidi_levels(text);
  ASSERT_EQ(b.levels.size(), text.size());
  EXPECT_TRUE(b.is_rtl);
  EXPECT_EQ(b.levels.back(), 1);
}

// The levels the algorithm itself gives, per byte, with no shortcut.
std::vector<std::uint8_t> algorithm_levels(const std::u32string& text, bool& is_rtl) {
  std::vector<UChar> units;
  std::vector<std::size_t> bytes;  // UTF-8 length of each code point
  for (const char32_t c : text) {
    UChar32 cp = static_cast<UChar32>(c);
    if (cp >= 0x10000) {
      units.push_back(static_cast<UChar>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<UChar>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<UChar>(cp));
    }
    // These lengths must agree with the encoding in utf8_of, or the two level lists would differ
    // in size.
    bytes.push_back(cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4);
  }
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  // UBIDI_DEFAULT_LTR takes the direction from the first strong character and falls back to left
  // to right when there is none.
  ubidi_setPara(bidi, units.data(), static_cast<std::int32_t>(units.size()), UBIDI_DEFAULT_LTR,
                nullptr, &status);
  // The array belongs to the UBiDi object, so the levels are copied out before ubidi_close.
  const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
  std::vector<std::uint8_t> out;
  std::size_t unit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.insert(out.end(), bytes[i], levels[unit]);
    // ICU gives a level per UTF-16 unit, so a character outside the basic plane advances by two
    // and the level of its first surrogate is used.
    unit += text[i] >= 0x10000 ? 2 : 1;
  }
  // Odd levels run right to left. If a separator splits the text into several paragraphs, ICU
  // reports the level of the first.
  is_rtl = (ubidi_getParaLevel(bidi) & 1) != 0;
  ubidi_close(bidi);
  return out;
}

// Encodes by hand, taking six bits for each continuation byte. U+05D0 falls in the two-byte range:
// 0xC0 | 0x17 gives 0xD7, and 0x80 | 0x10 gives 0x90.
std::string utf8_of(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Random paragraphs of Hebrew with points, cantillation and punctuation,
// most of them with one character of another kind (a digit, a Latin letter,
// a mark or control of direction, a paragraph separator, an Arabic letter),
// set as the algorithm sets them.
TEST(ParagraphBidi, HebrewTextGetsTheAlgorithmsLevels) {
  const std::u32string hebrew =
      U"אבגדהוזחטיכךלמםנןסעפףצץקרשת\u05B0\u05B4\u05B8\u05BC\u05C1\u0591\u0596\u05A5\u05BD"
      U"\u05BE\u05C0\u05C3\u05F3\u05F4 \t,.:;!?()\"'-*\uFFFD\u00A0\u2009";
  const std::u32string others = U"09aZ\u200E\u200F\u202B\u202C\u2067\u2069\u2029\n\u0627\u0660%$+";
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  // A xorshift generator with a fixed seed, so a failing paragraph comes up again on the next run.
  // The state must not be zero, because the shifts would then yield zero for ever.
  const auto next = [&state](std::size_t below) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::size_t>(state % below);
  };
  for (int round = 0; round < 600; ++round) {
    std::u32string text;
    const std::size_t length = 1 + next(24);
    for (std::size_t i = 0; i < length; ++i) text += hebrew[next(hebrew.size())];
    // Three rounds in four replace one character with one from the second list. Every fourth round
    // stays within the first list.
    if (round % 4 != 0) text[next(text.size())] = others[next(others.size())];
    bool is_rtl = false;
    const std::vector<std::uint8_t> expected = algorithm_levels(text, is_rtl);
    const BidiLevels got = paragraph_bidi_levels(utf8_of(text));
    EXPECT_EQ(got.levels, expected) << utf8_of(text);
    EXPECT_EQ(got.is_rtl, is_rtl) << utf8_of(text);
  }
}

TEST(VisualOrder, ReversesRunsFromTheHighestLevelDown) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::vector<std::size_t> order;
  };
  // Take levels 1 2 2 1: reversing the run at level 2 turns 0 1 2 3 into 0 2 1 3, and reversing
  // everything at level 1 or above gives 3 1 2 0.
  const Case cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      {{0, 0, 1, 1, 0}, {0, 1, 3, 2, 4}},
      {{1, 2, 2, 1}, {3, 1, 2, 0}},
      {{2, 2, 2}, {0, 1, 2}},  // reversed at 2, back again at 1
  };
  for (const auto& c : cases) EXPECT_EQ(visual_order(c.levels), c.order);
}

}  // namespace
}  // namespace vmr::typeset
