#include "zlib_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vmr::pdf {
namespace {

// zlib counts in uInt; larger buffers are fed in pieces.
constexpr std::size_t kChunk = std::numeric_limits<uInt>::max() / 2;

uInt piece(std::size_t remaining) {
  return static_cast<uInt>(std::min(remaining, kChunk));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate_zlib_bounded(
    std::span<const std::uint8_t> data, std::uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::unexpected(std::string("cannot start inflater"));
  std::vector<std::uint8_t> out;
  // Grown as output arrives, so a short stream never costs the full limit.
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 1 << 16)));
  std::size_t in_at = 0, out_at = 0;
  std::string error;
  for (;;) {
    if (out_at == out.size()) {
      if (out_at == limit) {
        // Full: the stream may still end here (only its check value left).
        std::uint8_t spare = 0;
        z.next_in = const_cast<Bytef*>(data.data() + in_at);
        z.avail_in = piece(data.size() - in_at);
        z.next_out = &spare;
        z.avail_out = 1;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_DATA_ERROR) error = z.msg ? z.msg : "invalid data";
        break;  // surplus data are ignored
      }
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, out.size() * 2)));
    }
    z.next_in = const_cast<Bytef*>(data.data() + in_at);
    z.avail_in = piece(data.size() - in_at);
    z.next_out = out.data() + out_at;
    z.avail_out = piece(out.size() - out_at);
    const uInt in_before = z.avail_in, out_before = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    in_at += in_before - z.avail_in;
    out_at += out_before - z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR) {
      if (in_before != z.avail_in || out_before != z.avail_out) continue;
      error = "unexpected end of stream";
    } else if (rc == Z_NEED_DICT) {
      error = "preset dictionary not allowed";
    } else {
      error = z.msg ? z.msg : "inflate failed";
    }
    break;
  }
  inflateEnd(&z);
  if (!error.empty()) return std::unexpected(std::move(error));
  out.resize(out_at);
  return out;
}

}  // namespace vmr::pdf
