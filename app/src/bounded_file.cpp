/*
 * Reads a whole regular file into memory and refuses one larger than the caller's limit. The first
 * function reports the system's error, and the second wraps it for callers that only need to know
 * whether there is text. Once the file is open, each outcome is stored in one result, so that all
 * of them pass the close at the end.
 */
#include "vmr/app/bounded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vmr::app {

namespace {

// Must be called right after the failing call, since a later one, such as close, may overwrite
// errno.
std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::expected<std::string, std::error_code> read_bounded_file_or_error(
    const std::filesystem::path& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(last_error());
  struct stat st {};
  std::expected<std::string, std::error_code> out = std::string();
  if (::fstat(fd, &st) != 0) {
    out = std::unexpected(last_error());
  } else if (!S_ISREG(st.st_mode)) {
    out = std::unexpected(std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                                   : std::errc::invalid_argument));
  } else if (static_cast<std::size_t>(st.st_size) > limit) {
    out = std::unexpected(std::make_error_code(std::errc::file_too_large));
  } else {
    std::string& bytes = *out;
    // The size test above keeps this reservation within the limit.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal arrived before any data was read, so the read is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out = std::unexpected(last_error());
        break;
      }
      // The loop runs to the end of the file, not to st_size, because the file may change size
      // after fstat.
      if (n == 0) break;
      // Counts the bytes really read: with a limit of 100, 60 held and 50 more read, 110 is
      // refused. Exactly 100 is accepted.
      if (bytes.size() + static_cast<std::size_t>(n) > limit) {
        out = std::unexpected(std::make_error_code(std::errc::file_too_large));
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

std::optional<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit) {
  auto bytes = read_bounded_file_or_error(path, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace vmr::app
