/*
 * Checks how colours turn into six-digit CSS hex and when two of them count as equal. The hex test
 * runs a table of variants through one loop and prints the expected text on failure. The equality
 * test changes one part at a time against a fixed spot colour.
 */
#include "vmr/core/color.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vmr::core;

TEST(Color, WritesCssHex) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Color color;
    const char* css;
  };
  // Half intensity rounds up: 0.5 * 255 = 127.5 gives 80. Finite values clamp, but infinity
  // becomes 0 rather than full.
  const Case cases[] = {
      {Rgb{1.0f, 0.5f, 0.0f}, "#ff8000"},
      {DeviceCmyk{0, 0, 0, 1}, "#000000"},
      {DeviceCmyk{0, 0, 0, 0}, "#ffffff"},
      {DeviceCmyk{1, 0, 0, 0}, "#00ffff"},
      {Spot{"Gold", 0.5f, {0, 0, 0, 1}}, "#808080"},
      {Spot{"Gold", nan, {0, 0, 0, 1}}, "#000000"},  // non-finite tint counts as full strength
      {Spot{"Gold", 2.0f, {0, 0, 0, 0.5f}}, "#808080"},
      {Rgb{1.5f, -0.2f, nan}, "#ff0000"},
      {Rgb{inf, -inf, 0.2f}, "#000033"},
      {DeviceCmyk{nan, 0, 0, 0}, "#ffffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(color_to_css(c.color), c.css) << c.css;
}

TEST(Color, EqualityComparesVariantAndEveryComponent) {
  const Spot gold{"Gold", 0.5f, {0, 0.2f, 0.8f, 0}};
  EXPECT_TRUE(color_equals(gold, Spot{"Gold", 0.5f, {0, 0.2f, 0.8f, 0}}));
  EXPECT_FALSE(color_equals(gold, Spot{"Gold", 0.6f, {0, 0.2f, 0.8f, 0}}));
  EXPECT_FALSE(color_equals(gold, Spot{"gold", 0.5f, {0, 0.2f, 0.8f, 0}}));
  EXPECT_FALSE(color_equals(gold, Spot{"Gold", 0.5f, {0, 0.2f, 0.8f, 0.1f}}));
  EXPECT_FALSE(color_equals(Rgb{0, 0, 0}, DeviceCmyk{0, 0, 0, 0}));
  EXPECT_TRUE(color_equals(Rgb{0.0f, 0, 0}, Rgb{-0.0f, 0, 0}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Components compare as floats, so NaN differs even from itself.
  EXPECT_FALSE(color_equals(Rgb{nan, 0, 0}, Rgb{nan, 0, 0}));
  EXPECT_EQ(color_variant_name(Color{DeviceCmyk{}}), "DeviceCmyk");
}

}  // namespace
