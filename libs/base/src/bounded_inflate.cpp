/*
 * Decompresses a whole raw DEFLATE or zlib stream held in memory into a vector or a string, never
 * keeping more than the caller's limit. Both overloads call one template, which alternates between
 * growing the buffer and calling zlib, then turns zlib's return code into an InflateEnd. Bytes
 * made before a failure stay in the output.
 */
#include "vmr/base/bounded_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vmr {
namespace {

// zlib counts in uInt; larger buffers are fed in pieces.
constexpr std::size_t kChunk = std::numeric_limits<uInt>::max() / 2;
constexpr std::uint64_t kFirstOutput = 1 << 16;

uInt piece(std::size_t remaining) {
  return static_cast<uInt>(std::min(remaining, kChunk));
}

template <class Bytes>
InflateOutcome inflate_into(std::span<const std::uint8_t> data, std::uint64_t limit,
                            InflateFormat format, Bytes& out) {
  out.clear();
  z_stream z{};
  // Negative window bits tell zlib to expect bare DEFLATE data, with no header and no check value.
  if (inflateInit2(&z, format == InflateFormat::kRaw ? -MAX_WBITS : MAX_WBITS) != Z_OK)
    return {InflateEnd::kCannotStart, false, {}};
  out.resize(static_cast<std::size_t>(std::min(limit, kFirstOutput)));
  std::size_t in_at = 0, out_at = 0;
  InflateOutcome outcome;
  for (;;) {
    // Once full, a spare byte tells a stream that ends here (only its end
    // code or check value left) from one that goes on.
    const bool full = out_at == limit;
    // Doubles up to the limit: for a limit of 100000 the sizes are 65536, then 100000. A zero
    // limit counts as full at once, so an empty buffer is not doubled.
    if (!full && out_at == out.size())
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, out.size() * 2)));
    unsigned char spare = 0;
    z.next_in = const_cast<Bytef*>(data.data() + in_at);
    z.avail_in = piece(data.size() - in_at);
    z.next_out = full ? &spare : reinterpret_cast<Bytef*>(out.data()) + out_at;
    z.avail_out = full ? 1 : piece(out.size() - out_at);
    const uInt in_before = z.avail_in, out_before = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    in_at += in_before - z.avail_in;
    const std::size_t produced = out_before - z.avail_out;
    outcome.filled = full;
    // The byte in spare is dropped, which leaves exactly limit bytes in the output.
    if (full && produced > 0) {
      outcome.end = InflateEnd::kOverLimit;
      break;
    }
    out_at += produced;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR) {
      // At least one output byte was free, so a call that moves nothing on either side has run out
      // of input.
      if (in_before != z.avail_in || out_before != z.avail_out) continue;
      outcome.end = InflateEnd::kInputEnd;
    } else if (rc == Z_NEED_DICT) {
      outcome.end = InflateEnd::kDictionary;
    } else {
      outcome.end = rc == Z_DATA_ERROR ? InflateEnd::kBadData : InflateEnd::kFailed;
      if (z.msg) outcome.message = z.msg;
    }
    break;
  }
  inflateEnd(&z);
  out.resize(out_at);
  return outcome;
}

}  // namespace

InflateOutcome inflate_bounded(std::span<const std::uint8_t> data, std::uint64_t limit,
                               InflateFormat format, std::vector<std::uint8_t>& out) {
  return inflate_into(data, limit, format, out);
}

InflateOutcome inflate_bounded(std::span<const std::uint8_t> data, std::uint64_t limit,
                               InflateFormat format, std::string& out) {
  return inflate_into(data, limit, format, out);
}

}  // namespace vmr
