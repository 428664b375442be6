#include "vmr/base/hash_mix.hpp"

#include <gtest/gtest.h>

namespace vmr {
namespace {

// The first outputs of the published SplitMix64 generator from seed 0, which
// are the mixer applied to multiples of its increment.
TEST(HashMix, IsTheSplitMix64Finaliser) {
  constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ull;
  static_assert(mix_bits(kGamma) == 0xE220A8397B1DCDAFull);
  EXPECT_EQ(mix_bits(2 * kGamma), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(mix_bits(0), 0u);
}

}  // namespace
}  // namespace vmr
