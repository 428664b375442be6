#include "vmr/base/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vmr/base/read_whole.hpp"

namespace vmr::base {

namespace {

ReadFileError system_error(int error_number) {
  return {ReadFileError::Kind::kSystem, error_number, 0};
}

}  // namespace

std::expected<int, ReadFileError> open_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and a
  // terminal is never made the controlling one; it does not change how a
  // regular file reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(system_error(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(system_error(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(
        ReadFileError{ReadFileError::Kind::kNotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0, 0});
  }
  return fd;
}

std::expected<std::string, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            std::size_t limit) {
  const auto fd = open_regular_file(path);
  if (!fd) return std::unexpected(fd.error());
  struct stat st {};
  const std::uint64_t size = ::fstat(*fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  // read_whole refuses a file whose size is over the limit before reading,
  // and stops one that grows past it (or reported 0) at the first byte over.
  auto bytes = read_whole(*fd, limit);
  ::close(*fd);
  if (!bytes) {
    if (bytes.error().too_large)
      return std::unexpected(ReadFileError{ReadFileError::Kind::kTooLarge, 0, size});
    return std::unexpected(ReadFileError{ReadFileError::Kind::kSystem, bytes.error().error_number,
                                         size});
  }
  return std::move(*bytes);
}

int error_number_of(const ReadFileError& error) {
  switch (error.kind) {
    case ReadFileError::Kind::kSystem:
      return error.error_number;
    case ReadFileError::Kind::kNotRegularFile:
      return error.error_number != 0 ? error.error_number : EINVAL;
    case ReadFileError::Kind::kTooLarge:
      return EFBIG;
  }
  return EINVAL;
}

}  // namespace vmr::base
