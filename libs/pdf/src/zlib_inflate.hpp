#pragma once
// Bounded inflation of zlib-format streams (RFC 1950), for PNG image data.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vmr::pdf {

// Inflates at most `limit` bytes. A stream that ends within the limit has its
// Adler-32 checked; output beyond the limit is never produced (the caller
// ignores it). The error is zlib's description of the fault.
std::expected<std::vector<std::uint8_t>, std::string> inflate_zlib_bounded(
    std::span<const std::uint8_t> data, std::uint64_t limit);

}  // namespace vmr::pdf
