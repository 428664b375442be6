/*
 * Fixes the exact text that format_f32 and format_f64 give, and checks that it reads back. Two
 * tables cover the borders between plain and exponent form, signed zeros, extremes and non-finite
 * values. A third test feeds pseudo-random bit patterns through the formatter and the C library's
 * parser.
 */
#include "vmr/json/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using vmr::json::format_f32;
using vmr::json::format_f64;

TEST(NumberFormat, F32Texts) {
  struct Case {
    float value;
    const char* text;
  };
  // The plain form runs from 0.000001 to 1000000000000.0 in these rows; 1e-7 and 1e13 already take
  // an exponent.
  const Case cases[] = {
      {12.3f, "12.3"},
      {6.0f, "6.0"},
      {1.0f / 3.0f, "0.33333334"},
      {1e13f, "1e+13"},
      {1e12f, "1000000000000.0"},
      {1.5e-7f, "1.5e-7"},
      {1e-7f, "1e-7"},
      {1e-6f, "0.000001"},
      {0.1f, "0.1"},
      {0.33f, "0.33"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-0.0f, "-0.0"},
      {0.0f, "0.0"},
      {123456789.0f, "123456790.0"},
      {-12.5f, "-12.5"},
      {1.25e-5f, "0.0000125"},
      {-2.5e20f, "-2.5e+20"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_f32(c.value).view(), c.text) << c.text;
}

TEST(NumberFormat, F64Texts) {
  struct Case {
    double value;
    const char* text;
  };
  // Doubles switch at other points than floats: 1e15 is still plain and 1e16 is not, 0.00001 is
  // plain and 1e-6 is not.
  const Case cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {123.456, "123.456"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_f64(c.value).view(), c.text) << c.text;
}

// The text must read back to the very same bits, across the whole range of
// exponents (normal, subnormal, both layouts).
TEST(NumberFormat, RoundTripsExactly) {
  // A fixed seed repeats the same numbers in every run. It must not be zero, because shifts and
  // XORs would then give zero forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    const auto bits32 = static_cast<std::uint32_t>(next());
    // Reinterpreting random bits spreads the samples over the exponents, which random values from
    // a range would not do.
    const float f = std::bit_cast<float>(bits32);
    // NaN and infinity are written as null and have no number to read back.
    if (std::isfinite(f)) {
      const std::string text(format_f32(f).view());
      // Bits are compared because -0.0 == 0.0 would hide a lost sign.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), bits32) << text;
    }
    const std::uint64_t bits64 = next();
    const double d = std::bit_cast<double>(bits64);
    if (std::isfinite(d)) {
      const std::string text(format_f64(d).view());
      EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)), bits64) << text;
    }
  }
}

}  // namespace
