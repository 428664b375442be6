#include "vmr/base/read_whole.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vmr::base {

std::expected<std::string, ReadWholeError> read_whole(int fd, std::size_t limit) {
  constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
  struct stat st {};
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // The position may stand past the start; the rest is what is read.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const std::uint64_t rest =
        size - (at > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(at), size) : 0);
    if (rest > limit) return std::unexpected(ReadWholeError{0, true});
    expected = static_cast<std::size_t>(rest);
  }
  std::string text;
  std::size_t filled = 0;
  // One byte beyond the expected size, so that the end is seen by the read
  // that fills the buffer's last block rather than by a grown buffer.
  std::size_t capacity = std::max(expected + 1, kFirstBlock);
  ReadWholeError failure;
  bool failed = false;
  for (;;) {
    if (filled == capacity) capacity = std::max(capacity * 2, kFirstBlock);
    bool at_end = false;
    text.resize_and_overwrite(capacity, [&](char* data, std::size_t) {
      while (filled < capacity) {
        const ssize_t n = ::read(fd, data + filled, capacity - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          failure.error_number = errno;
          failed = true;
          break;
        }
        if (n == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<std::size_t>(n);
        if (filled > limit) {
          failure.too_large = true;
          failed = true;
          break;
        }
      }
      return filled;
    });
    if (failed) return std::unexpected(failure);
    if (at_end) break;
  }
  return text;
}

}  // namespace vmr::base
