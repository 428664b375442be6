#pragma once
// Raw DEFLATE (no zlib or gzip wrapping) inflated from memory with a bound on
// the output. Bytes after the final block are ignored.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vmr::app {

inline constexpr std::size_t kInflateLimit = std::size_t{1} << 26;  // 64 MiB

// The inflated bytes, or "corrupt deflate stream", "incomplete deflate
// stream" (also for no input at all) or, for a stream whose output passes
// `limit`, "inflated data exceeds N bytes".
std::expected<std::string, std::string> inflate_raw(std::string_view compressed,
                                                    std::size_t limit = kInflateLimit);

}  // namespace vmr::app
