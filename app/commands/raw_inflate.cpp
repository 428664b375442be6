/*
 * Passes a raw DEFLATE stream held in memory through one bounded inflate call, then turns the way
 * that call ended into either the inflated bytes or one of three error texts.
 */
#include "raw_inflate.hpp"

#include <fmt/format.h>

#include <span>

#include "vmr/base/bounded_inflate.hpp"

namespace vmr::app {

std::expected<std::string, std::string> inflate_raw(std::string_view compressed,
                                                    std::size_t limit) {
  std::string out;
  const InflateOutcome inflated = inflate_bounded(
      std::span(reinterpret_cast<const std::uint8_t*>(compressed.data()), compressed.size()), limit,
      InflateFormat::kRaw, out);
  switch (inflated.end) {
    case InflateEnd::kStreamEnd:
      return out;
    case InflateEnd::kOverLimit:
      return std::unexpected(fmt::format("inflated data exceeds {} bytes", limit));
    case InflateEnd::kInputEnd:
      return std::unexpected(std::string("incomplete deflate stream"));
    // These ends share the text after the switch. Whatever was already written to `out` is dropped
    // with them.
    case InflateEnd::kBadData:
    case InflateEnd::kDictionary:
    case InflateEnd::kFailed:
    case InflateEnd::kCannotStart:
      break;
  }
  return std::unexpected(std::string("corrupt deflate stream"));
}

}  // namespace vmr::app
