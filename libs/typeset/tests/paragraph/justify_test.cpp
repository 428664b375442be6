#include "paragraph/justify.hpp"

#include <gtest/gtest.h>

#include "paragraph/glyph_fixture.hpp"

#include <limits>
#include <vector>

namespace vmr::typeset {
namespace {

constexpr auto g = testing::glyph;

constexpr std::uint32_t kBet = 0x05D1, kAlef = 0x05D0, kLamed = 0x05DC, kGimel = 0x05D2, kPatah = 0x05B7;

float sum(const std::vector<ShapedGlyph>& glyphs) {
  float s = 0;
  for (const auto& glyph : glyphs) s += glyph.x_advance;
  return s;
}

TEST(JustifyLine, NeutralCases) {
  const std::vector<ShapedGlyph> line{g(kBet, 5), g(32, 3), g(kBet, 5)};
  struct Case {
    const char* name;
    std::vector<ShapedGlyph> glyphs;
    float target;
    float size;
    bool skip;
  };
  const Case cases[] = {
      {"skip", line, 20, 10, true},
      {"empty", {}, 20, 10, false},
      {"0.05 pt short", line, 13.05f, 10, false},
      {"NaN font size", line, 20, std::numeric_limits<float>::quiet_NaN(), false},
      {"infinite target", line, std::numeric_limits<float>::infinity(), 10, false},
  };
  for (const auto& c : cases) {
    const auto out = justify_line(c.glyphs, c.target, c.size, c.skip);
    EXPECT_EQ(out.glyphs, c.glyphs) << c.name;
    EXPECT_EQ(out.mode, 0) << c.name;
    EXPECT_EQ(out.space_scale, 1.0f) << c.name;
    EXPECT_EQ(out.letter_extra, 0.0f) << c.name;
    EXPECT_EQ(out.letter_spacing, 0.0f) << c.name;
  }
}

TEST(JustifyLine, ALinePastItsMeasureIsAlwaysTightened) {
  // 0.05 pt short stays (above); 0.05 pt long shrinks its space.
  const auto out = justify_line({g(kBet, 5), g(32, 3), g(kBet, 5)}, 12.95f, 10, false);
  EXPECT_NEAR(sum(out.glyphs), 12.95f, 1e-4);
  EXPECT_LT(out.space_scale, 1.0f);
}

TEST(JustifyLine, SpacesWithinBounds) {
  // Two spaces of 5 must grow by 20%.
  const auto out = justify_line({g(kBet, 20), g(32, 5), g(kAlef, 20), g(32, 5), g(kBet, 20)}, 72, 10, false);
  EXPECT_FLOAT_EQ(out.space_scale, 1.2f);
  EXPECT_EQ(out.mode, 0);
  EXPECT_FLOAT_EQ(out.glyphs[1].x_advance, 6);
  EXPECT_FLOAT_EQ(out.glyphs[0].x_advance, 20);
  EXPECT_FLOAT_EQ(out.glyphs[2].x_advance, 20) << "letters are untouched";
}

TEST(JustifyLine, SpacesCappedThenDilatableLettersTakeTheRest) {
  // Spaces need +50%: they take 1.3, the remaining 2 pt go to alef and lamed
  // (1 pt each); bet and the zero-advance point are not widened.
  const auto out = justify_line(
      {g(kAlef, 10), g(kPatah, 0), g(32, 5), g(kBet, 10), g(32, 5), g(kLamed, 10)}, 45, 10, false);
  EXPECT_FLOAT_EQ(out.space_scale, 1.3f);
  EXPECT_EQ(out.mode, 1);
  EXPECT_FLOAT_EQ(out.letter_extra, 1.0f);
  EXPECT_FLOAT_EQ(out.glyphs[0].x_advance, 11);
  EXPECT_FLOAT_EQ(out.glyphs[1].x_advance, 0);
  EXPECT_FLOAT_EQ(out.glyphs[2].x_advance, 6.5f);
  EXPECT_FLOAT_EQ(out.glyphs[3].x_advance, 10);
  EXPECT_FLOAT_EQ(out.glyphs[5].x_advance, 11);
  EXPECT_NEAR(sum(out.glyphs), 45, 1e-4);
}

TEST(JustifyLine, LetterSpacingIsTheLastResortAndCapped) {
  // No spaces, no dilatable letters: at most 0.02 x 10 = 0.2 pt per glyph.
  auto out = justify_line({g(kBet, 10), g(kGimel, 10), g(kBet, 10)}, 40, 10, false);
  EXPECT_EQ(out.mode, 2);
  EXPECT_FLOAT_EQ(out.letter_spacing, 0.2f);
  EXPECT_FLOAT_EQ(sum(out.glyphs), 30.6f) << "slack beyond the cap stays in the line";

  out = justify_line({g(kBet, 10), g(kGimel, 10)}, 20.2f, 10, false);
  EXPECT_EQ(out.mode, 2);
  EXPECT_NEAR(out.letter_spacing, 0.1f, 1e-5);

  // A single non-space glyph is left alone.
  out = justify_line({g(kBet, 10), g(kPatah, 0)}, 15, 10, false);
  EXPECT_EQ(out.mode, 0);
  EXPECT_FLOAT_EQ(out.glyphs[0].x_advance, 10);
}

TEST(JustifyLine, TooLongLineShrinksSpacesThenTightensLetters) {
  // Spaces can give at most 20% (2 pt); alef never shrinks as a dilatable
  // letter, every letter tightens by at most 0.2 pt.
  const auto out =
      justify_line({g(kAlef, 20), g(32, 5), g(kBet, 20), g(32, 5), g(kLamed, 20)}, 60, 10, false);
  EXPECT_FLOAT_EQ(out.space_scale, 0.8f);
  EXPECT_EQ(out.mode, 2);
  EXPECT_FLOAT_EQ(out.letter_spacing, -0.2f);
  EXPECT_FLOAT_EQ(out.glyphs[1].x_advance, 4);
  EXPECT_FLOAT_EQ(out.glyphs[0].x_advance, 19.8f);
  EXPECT_EQ(out.letter_extra, 0.0f);
}

}  // namespace
}  // namespace vmr::typeset
