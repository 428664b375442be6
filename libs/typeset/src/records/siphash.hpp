#pragma once
// SipHash over a byte string with the two 64-bit keys given. The fingerprints
// use SipHash-1-3 (one compression round, three finalisation rounds); the
// round counts are parameters so that the published SipHash-2-4 vectors check
// the same code.
#include <cstdint>
#include <string_view>

namespace vmr::typeset {

std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalisation_rounds);

inline std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0) {
  return siphash(bytes, k0, k1, 1, 3);
}

}  // namespace vmr::typeset
