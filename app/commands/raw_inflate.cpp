#include "raw_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace vmr::app {

std::expected<std::string, std::string> inflate_raw(std::string_view compressed,
                                                    std::size_t limit) {
  constexpr std::size_t kInputChunk = 32 * 1024;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::unexpected(std::string("corrupt deflate stream"));
  std::string out;
  std::array<unsigned char, 64 * 1024> buffer;
  std::size_t fed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (fed == compressed.size()) break;
      const std::size_t n = std::min(kInputChunk, compressed.size() - fed);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      inflateEnd(&z);
      return std::unexpected(std::string("corrupt deflate stream"));
    }
    const std::size_t produced = buffer.size() - z.avail_out;
    if (produced > limit - out.size()) {
      inflateEnd(&z);
      return std::unexpected(fmt::format("inflated data exceeds {} bytes", limit));
    }
    out.append(reinterpret_cast<const char*>(buffer.data()), produced);
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed == compressed.size()) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::unexpected(std::string("incomplete deflate stream"));
  return out;
}

}  // namespace vmr::app
