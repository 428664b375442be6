#pragma once
// DEFLATE data inflated from memory without ever making more than a set
// number of bytes: raw DEFLATE or the zlib format around it. The outcome
// tells how the stream ended, so that each caller words its own errors.
// Bytes after the end of the stream are ignored.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vmr {

enum class InflateFormat : std::uint8_t { kRaw, kZlib };

enum class InflateEnd : std::uint8_t {
  kStreamEnd,    // the stream ended (for zlib, its check value good)
  kOverLimit,    // `limit` bytes made and the stream has more
  kInputEnd,     // the input ran out first (no input at all included)
  kBadData,      // a fault in the data
  kDictionary,   // the stream asks for a preset dictionary
  kFailed,       // zlib gave up (out of memory)
  kCannotStart,  // the inflater could not be set up
};

struct InflateOutcome {
  InflateEnd end = InflateEnd::kStreamEnd;
  // The end was found only by looking past the limit's bytes, all made.
  bool filled = false;
  std::string message;  // zlib's own description, when it gave one
};

// Inflates into `out` (replacing what it held) at most `limit` bytes, grown
// as output arrives so that a short stream never costs the whole limit.
InflateOutcome inflate_bounded(std::span<const std::uint8_t> data, std::uint64_t limit,
                               InflateFormat format, std::vector<std::uint8_t>& out);
InflateOutcome inflate_bounded(std::span<const std::uint8_t> data, std::uint64_t limit,
                               InflateFormat format, std::string& out);

}  // namespace vmr
