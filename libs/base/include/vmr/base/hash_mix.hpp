#pragma once
// The one bit mixer of hashes and seeds (the SplitMix64 finaliser): every bit
// of the result depends on every bit of the input, so either half of it can
// pick a slot or serve as a tag.
#include <cstdint>

namespace vmr {

constexpr std::uint64_t mix_bits(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace vmr
