/*
 * Hashes bytes to 64 bits under two keys by mixing eight-byte words into a state of four words.
 * Whole words go in first, then one word with the leftover bytes and the length, and the
 * finalisation rounds come last.
 */
#include "records/siphash.hpp"

#include <bit>
#include <cstddef>

namespace vmr::typeset {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
};

// Reads at most 8 bytes, lowest first, so the result is the same on every machine. The cast stops
// bytes above 127 from being sign-extended.
std::uint64_t load_le(const char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i)
    m |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return m;
}

}  // namespace

std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalisation_rounds) {
  State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
          k1 ^ 0x7465646279746573ull};
  const std::size_t whole = bytes.size() / 8 * 8;
  auto compress = [&](std::uint64_t m) {
    s.v3 ^= m;
    s.rounds(compression_rounds);
    s.v0 ^= m;
  };
  for (std::size_t i = 0; i < whole; i += 8) compress(load_le(bytes.data() + i, 8));
  // For 11 bytes, whole is 8: the three left over fill the low bytes and 11 goes in the top one.
  // At most seven are ever left, so the two cannot overlap.
  compress((std::uint64_t{bytes.size() & 0xFF} << 56) |
           load_le(bytes.data() + whole, bytes.size() - whole));
  s.v2 ^= 0xFF;
  s.rounds(finalisation_rounds);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace vmr::typeset
