#include "vmr/typeset/fonts/font_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vmr::typeset {
namespace {

constexpr std::size_t kGrowth = std::size_t{1} << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string system_error_text(int error) {
  return std::strerror(error);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_font_file(
    const std::filesystem::path& path) {
  // Not blocking, so that opening a FIFO returns at once; the kind of file
  // is then judged on the open descriptor itself.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(system_error_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(system_error_text(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotARegularFile));
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxFontFileBytes)
    return std::unexpected(std::string(kFontFileTooLarge));

  // The size may change while reading: never read past the cap.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > kMaxFontFileBytes) return std::unexpected(std::string(kFontFileTooLarge));
      // Room for more tells whether the file grew; one byte past the cap is
      // enough to refuse it.
      bytes.resize(std::min<std::size_t>(bytes.size() + kGrowth, kMaxFontFileBytes + 1));
    }
    const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace vmr::typeset
