/*
 * Pins down how a text becomes an output condition, how RGB, CMYK and spot colours become ink
 * values under that condition, and how spot inks are entered in a table of PDF colour spaces. The
 * condition carries the total ink limit, so the same colour can give different inks under two
 * conditions. The conversion, limit and registration tests build on each other: a registered ink's
 * alternate has gone through the same limit as a converted colour.
 */
#include "vmr/pdf/color_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "vmr/pdf/spot_colors.hpp"

namespace vmr::pdf {
namespace {

using core::DeviceCmyk;
using core::Rgb;
using core::Spot;

TEST(OutputCondition, ParsesTheKeysAfterTrimmingAndLowerCasing) {
  struct Case {
    std::string_view text;
    OutputCondition expected;
  };
  // Text that matches no key gives Fogra39 instead of an error, the empty text included. Matching
  // is exact after trimming and lower-casing: "iso-coated-v2" is a key, but "ISO Coated v2" with
  // inner spaces is not.
  const Case cases[] = {
      {"  FOGRA51  ", OutputCondition::Fogra51},
      {"Pso_Coated_V3", OutputCondition::Fogra51},
      {"psocoatedv3", OutputCondition::Fogra51},
      {"ISO_COATED_V2", OutputCondition::IsoCoatedV2},
      {"iso-coated-v2", OutputCondition::IsoCoatedV2},
      {"GRACoL2013", OutputCondition::Gracol2013},
      {"SWOP2006", OutputCondition::SwopV2},
      {"\xE2\x80\x83swop\xC2\xA0", OutputCondition::SwopV2},  // Unicode spaces trimmed
      {"ISO Coated v2", OutputCondition::Fogra39},            // inner separators matter
      {"gracol-2013", OutputCondition::Fogra39},
      {"", OutputCondition::Fogra39},
      {"fogra39", OutputCondition::Fogra39},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_output_condition(c.text), c.expected) << c.text;
  EXPECT_EQ(approximation_text(OutputCondition::Fogra39),
            "Velmora approximation of Coated FOGRA39 (ISO 12647-2:2004)");
  EXPECT_EQ(condition_info(OutputCondition::SwopV2).tac_percent, 280.0f);
}

TEST(ColorConversion, WorkedValues) {
  const float nan = std::nanf("");
  struct Case {
    core::Color color;
    OutputCondition condition;
    Cmyk expected;
  };
  // Worked for grey 0.5 under Fogra39: black is 0.82 of the smallest complement, 0.5 * 0.82 =
  // 0.41, and each other ink is (0.5 - 0.41) / (1 - 0.41) = 0.152542. Near-black 0.01 first gives
  // 0.9469 three times with 0.8118 black, over 300 %, so the three are scaled to (3 - 0.8118) / 3
  // = 0.7294. NaN channels end as black, and tints and inks outside 0 to 1 are clamped.
  const Case cases[] = {
      {Rgb{0.5f, 0.5f, 0.5f}, OutputCondition::Fogra39, {0.152542f, 0.152542f, 0.152542f, 0.41f}},
      {Rgb{0.5f, 0.5f, 0.5f}, OutputCondition::SwopV2, {0.090909f, 0.090909f, 0.090909f, 0.45f}},
      {Rgb{0.2f, 0.4f, 0.6f}, OutputCondition::Fogra39, {0.702381f, 0.404762f, 0.107143f, 0.328f}},
      {Rgb{1, 0, 0}, OutputCondition::Gracol2013, {0, 1, 1, 0}},
      {Rgb{0.01f, 0.01f, 0.01f}, OutputCondition::Fogra39, {0.7294f, 0.7294f, 0.7294f, 0.8118f}},
      {Rgb{0, 0, 0.00005f}, OutputCondition::Fogra39, {0, 0, 0, 1}},
      {Rgb{0.99995f, 1, 1}, OutputCondition::Fogra39, {0, 0, 0, 0}},
      {Rgb{nan, nan, nan}, OutputCondition::Fogra39, {0, 0, 0, 1}},
      {DeviceCmyk{1, 1, 1, 1}, OutputCondition::Fogra39, {0.666667f, 0.666667f, 0.666667f, 1}},
      {DeviceCmyk{1, 1, 1, 1}, OutputCondition::SwopV2, {0.6f, 0.6f, 0.6f, 1}},
      {DeviceCmyk{0.9f, 0.9f, 0.9f, 0.5f},
       OutputCondition::Fogra39,
       {0.833333f, 0.833333f, 0.833333f, 0.5f}},
      {DeviceCmyk{0.00005f, 0, 0, 0.9995f}, OutputCondition::Fogra39, {0, 0, 0, 1}},
      {DeviceCmyk{-0.2f, 1.5f, 0, 0}, OutputCondition::Fogra39, {0, 1, 0, 0}},
      {Spot{"Gold", 0, {1, 1, 0, 0}}, OutputCondition::Fogra39, {0, 0, 0, 0}},
      {Spot{"Gold", 1.7f, {1, 0.5f, 0, 0}}, OutputCondition::Fogra39, {1, 0.5f, 0, 0}},
      {Spot{"Gold", 0.5f, {1, 0.5f, 0, 0}}, OutputCondition::Fogra39, {0.5f, 0.25f, 0, 0}},
  };
  for (const Case& c : cases) {
    const Cmyk got = color_to_cmyk(c.color, c.condition);
    // The index of the variant's alternative tells a failing RGB case from a CMYK or spot one.
    SCOPED_TRACE(c.color.index());
    EXPECT_NEAR(got.c, c.expected.c, 2e-4f);
    EXPECT_NEAR(got.m, c.expected.m, 2e-4f);
    EXPECT_NEAR(got.y, c.expected.y, 2e-4f);
    EXPECT_NEAR(got.k, c.expected.k, 2e-4f);
  }
  // Exactly black, not merely close to it.
  EXPECT_EQ(color_to_cmyk(DeviceCmyk{0.00005f, 0, 0, 0.9995f}, OutputCondition::Fogra39),
            (Cmyk{0, 0, 0, 1}));
}

TEST(ColorConversion, TotalInkLimit) {
  // 0.00001 above the limit is tolerated; anything beyond is scaled to it.
  const Cmyk at_tolerance{1, 1, 0.00001f, 1};
  EXPECT_EQ(limit_total_ink(at_tolerance, 300), at_tolerance);
  // The sum is 3.1. Black keeps its 0.6 and the other three share the remaining 2.4, so they are
  // multiplied by 2.4 / 2.5 and become 0.96, 0.96 and 0.48, with their ratios unchanged.
  const Cmyk over = limit_total_ink({1, 1, 0.5f, 0.6f}, 300);
  EXPECT_FLOAT_EQ(over.k, 0.6f);
  EXPECT_NEAR(over.c + over.m + over.y + over.k, 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(over.c / over.y, 2.0f);
}

TEST(SpotColors, RegistersEachInkOnceWithItsFullStrengthAlternate) {
  SpotColorTable table;
  std::int32_t next = 9;
  const core::Color colors[] = {
      Spot{"Gold", 0.3f, {1, 1, 1, 1}}, Rgb{1, 0, 0},
      Spot{"Gold", 1, {0, 0, 0, 1}},  // the first fallback stays
      Spot{"", 1, {1, 0, 0, 0}},      // no name: process colour only
      Spot{"Blue", 1, {1, 0.5f, 0, 0}}, Spot{" Gold", 1, {0, 1, 0, 0}},
      Spot{"gold", 1, {0, 1, 0, 0}},
  };
  // Names are compared byte for byte, so "Gold", " Gold" and "gold" are three inks. The RGB
  // colour, the unnamed spot and the second "Gold" use up no object number: four entries take 9 to
  // 12 and leave next at 13.
  for (const auto& c : colors) register_color_resource(OutputCondition::Fogra39, c, table, next);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(next, 13);
  const SpotColorEntry& gold = table.at("Gold");
  EXPECT_EQ(gold.resource_name, "CS_Spot1");
  EXPECT_EQ(gold.object_number, 9);
  EXPECT_NEAR(gold.cmyk.c, 0.666667f, 1e-6f);  // capped at 300 %, tint not applied
  EXPECT_EQ(gold.cmyk.k, 1.0f);
  EXPECT_EQ(table.at("Blue").resource_name, "CS_Spot2");
  EXPECT_EQ(table.begin()->first, " Gold");  // byte order of the names
  EXPECT_EQ(separation_color_space("Gold", gold),
            "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 "
            "[0.6666667 0.6666667 0.6666667 1] /N 1 >>]");

  SpotColorTable swop;
  std::int32_t n = 1;
  // The same full-strength ink under the 280 % limit: (2.8 - 1) / 3 = 0.6, against 0.6667 under
  // 300 %.
  register_color_resource(OutputCondition::SwopV2, Spot{"Gold", 1, {1, 1, 1, 1}}, swop, n);
  EXPECT_FLOAT_EQ(swop.at("Gold").cmyk.c, 0.6f);
}

}  // namespace
}  // namespace vmr::pdf
