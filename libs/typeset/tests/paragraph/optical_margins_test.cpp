/*
 * Pins down how far the glyphs at a line's two ends hang into the margins. protrusion_ratio turns
 * one character and a config into a left and a right fraction; optical_margin_protrusion finds the
 * outermost visible glyph at each end and multiplies its fraction by its width to get points. The
 * glyphs are made from a character and an advance alone, so the expected values can be worked out
 * by hand.
 */
#include "paragraph/optical_margins.hpp"

#include <gtest/gtest.h>

#include "paragraph/glyph_fixture.hpp"

#include <limits>
#include <vector>

namespace vmr::typeset {
namespace {

constexpr auto g = testing::glyph;

// The last two flags switch punctuation and letters separately: with the first of them off a comma
// gets 0 while yod keeps its 0.14, and the other way round.
core::OpticalMarginConfig on(float factor = 1.0f) { return {true, factor, true, true}; }

TEST(ProtrusionRatio, TableAndLimits) {
  struct Case {
    std::uint32_t ch;
    core::OpticalMarginConfig config;
    float left, right;
  };
  // The factor scales the table's fraction before the cap: yod at factor 3 gives 0.14 x 2 = 0.28,
  // while a comma would reach 1.2 and stops at 0.85. A zero, negative or NaN factor turns
  // protrusion off.
  const Case cases[] = {
      {',', on(), 0.6f, 0.7f},
      {',', on(3), 0.85f, 0.85f},  // factor 3 counts as 2, punctuation caps at 0.85
      {'-', on(), 0.65f, 0.7f},
      {0x05BE, on(), 0.65f, 0.7f},  // maqaf
      {0x05C3, on(), 0.35f, 0.45f},  // sof pasuq
      {0x05F4, on(), 0.55f, 0.55f},  // gershayim
      {0x2014, on(), 0.25f, 0.25f},
      {0x05D9, on(), 0.14f, 0.14f},  // yod
      {0x05D9, on(3), 0.28f, 0.28f},
      {0x05EA, on(), 0.08f, 0.03f},  // tav
      {0x05D3, on(), 0.04f, 0.08f},  // dalet
      {'T', on(), 0.07f, 0.07f},
      {'f', on(), 0.03f, 0.05f},
      {'b', on(), 0.0f, 0.0f},
      {'7', on(), 0.0f, 0.0f},
      {',', {false, 1, true, true}, 0, 0},
      {',', on(0), 0, 0},
      {',', on(-1), 0, 0},
      {',', on(std::numeric_limits<float>::quiet_NaN()), 0, 0},
      {',', {true, 1, false, true}, 0, 0},
      {0x05D9, {true, 1, false, true}, 0.14f, 0.14f},
      {0x05D9, {true, 1, true, false}, 0, 0},
  };
  for (const auto& c : cases) {
    const auto [l, r] = protrusion_ratio(c.ch, c.config);
    EXPECT_FLOAT_EQ(l, c.left) << std::hex << c.ch;
    EXPECT_FLOAT_EQ(r, c.right) << std::hex << c.ch;
  }
}

TEST(OpticalMarginProtrusion, SkipsInvisibleGlyphsAtTheEnds) {
  // Right end: comma, then a space after it; left end: a zero-advance point
  // before a yod.
  const std::vector<ShapedGlyph> line{g(0x05B8, 0), g(0x05D9, 4), g(0x05D1, 6), g(',', 3), g(32, 3)};
  const auto m = optical_margin_protrusion(line, 10, on());
  EXPECT_FLOAT_EQ(m.left_fraction, 0.14f);
  EXPECT_FLOAT_EQ(m.left, 4 * 0.14f);
  EXPECT_FLOAT_EQ(m.right_fraction, 0.7f);
  EXPECT_FLOAT_EQ(m.right, 3 * 0.7f);
}

TEST(OpticalMarginProtrusion, NarrowVisibleGlyphUsesTheFallbackWidth) {
  // A 0.3 pt comma counts as max(0.35 x 10, 2) = 3.5 pt wide.
  const auto m = optical_margin_protrusion(std::vector{g(',', 0.3f)}, 10, on());
  EXPECT_FLOAT_EQ(m.left, 3.5f * 0.6f);
  EXPECT_FLOAT_EQ(m.right, 3.5f * 0.7f);
  // A wide combining mark counts as visible.
  const auto wide = optical_margin_protrusion(std::vector{g(0x0301, 2), g(0x2009, 1)}, 10, on());
  EXPECT_FLOAT_EQ(wide.left_fraction, 0);
  EXPECT_FLOAT_EQ(wide.right, 0);
}

TEST(OpticalMarginProtrusion, NeutralCases) {
  const auto none = optical_margin_protrusion({}, 10, on());
  EXPECT_EQ(none.left, 0);
  const auto off = optical_margin_protrusion(std::vector{g(',', 3)}, 10, {false, 1, true, true});
  EXPECT_EQ(off.right, 0);
  // The 0.4 pt point counts as invisible here, so no glyph is left to measure at either end.
  const auto blank =
      optical_margin_protrusion(std::vector{g(32, 3), g(0xA0, 3), g(kNoCharacter, 3), g(0x05B0, 0.4f)}, 10, on());
  EXPECT_EQ(blank.left, 0);
  EXPECT_EQ(blank.right, 0);
}

}  // namespace
}  // namespace vmr::typeset
