/*
 * File helpers for the updater that report failures as system error text or through errno.
 */
#include "installer_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vmr::app::updates {

std::string system_error_text(int error) {
  return std::strerror(error);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // A signal interrupted the write before any byte went out, so it is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero write sets no errno, yet callers read it.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::expected<int, std::string> create_fresh_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(system_error_text(errno));
  // O_EXCL fails if something reappeared at the path after the unlink.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  return fd;
}

}  // namespace vmr::app::updates
