/*
 * Compares the SipHash functions with known hash values, once with an explicit key and round
 * counts of two and four, and once through the siphash13 shorthand.
 */
#include "records/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vmr::typeset {
namespace {

TEST(SipHash, PublishedVectorsOfTwoFour) {
  // Key 00 01 .. 0f, message 00 01 .. of each length.
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  // The lengths sit around the algorithm's 8-byte words: nothing, a partial word, a word less one
  // byte, exactly one word, and one word plus seven bytes.
  const struct {
    std::size_t length;
    std::uint64_t hash;
  } vectors[] = {{0, 0x726fdb47dd0e0e31ull},
                 {1, 0x74f839c593dc67fdull},
                 {7, 0xab0200f58b01d137ull},
                 {8, 0x93f5f5799a932462ull},
                 {15, 0xa129ca6149be45e5ull}};
  for (const auto& v : vectors) {
    std::string message;
    for (std::size_t i = 0; i < v.length; ++i) message += static_cast<char>(i);
    EXPECT_EQ(siphash(message, k0, k1, 2, 4), v.hash) << v.length;
  }
}

TEST(SipHash, OneThreeWithZeroKeys) {
  // The values CPython 3.11 gives for bytes with hash randomisation off.
  EXPECT_EQ(siphash13("a"), 4644417185603328019ull);
  EXPECT_EQ(siphash13("abcdefgh"), 4574395652268504554ull);
  EXPECT_EQ(siphash13("hello world, this is long"), 7650859633215404784ull);
}

}  // namespace
}  // namespace vmr::typeset
