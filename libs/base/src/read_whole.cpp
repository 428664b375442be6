#include "vmr/base/read_whole.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace vmr::base {

namespace {

// What is left of a regular file from the descriptor's position: its size,
// and where that position stands.
struct FileRest {
  std::uint64_t at = 0;
  std::uint64_t size = 0;
};

std::optional<FileRest> regular_file_rest(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return FileRest{at > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(at), size) : 0, size};
}

}  // namespace

std::expected<std::string, ReadWholeError> read_whole(int fd, std::size_t limit) {
  constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
  std::size_t expected = 0;
  // The position may stand past the start; the rest is what is read.
  if (const auto file = regular_file_rest(fd)) {
    const std::uint64_t rest = file->size - file->at;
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

WholeText::WholeText(WholeText&& other) noexcept
    : read_(std::move(other.read_)), map_(other.map_), map_size_(other.map_size_) {
  view_ = map_ ? other.view_ : std::string_view(read_);
  other.map_ = nullptr;
  other.view_ = {};
}

WholeText& WholeText::operator=(WholeText&& other) noexcept {
  if (this != &other) {
    release();
    read_ = std::move(other.read_);
    map_ = other.map_;
    map_size_ = other.map_size_;
    view_ = map_ ? other.view_ : std::string_view(read_);
    other.map_ = nullptr;
    other.view_ = {};
  }
  return *this;
}

WholeText::~WholeText() {
  release();
}

void WholeText::release() noexcept {
  if (map_) ::munmap(map_, map_size_);
  map_ = nullptr;
  view_ = {};
}

std::expected<WholeText, ReadWholeError> read_whole_text(int fd, std::size_t limit) {
  const auto read = [&]() -> std::expected<WholeText, ReadWholeError> {
    auto text = read_whole(fd, limit);
    if (!text) return std::unexpected(text.error());
    return WholeText(std::move(*text));
  };
  const auto file = regular_file_rest(fd);
  // A file that says it is empty may still give bytes (the kernel's own
  // files do), so it is read, as is whatever cannot be mapped.
  if (!file || file->size == file->at) return read();
  if (file->size - file->at > limit) return std::unexpected(ReadWholeError{0, true});
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t from = file->at / page * page;
  const auto length = static_cast<std::size_t>(file->size - from);
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd,
                     static_cast<off_t>(from));
  if (map == MAP_FAILED) return read();
  // A file that grew since it was sized has more than the mapping holds;
  // the read takes it all, as it would have.
  char past_end = 0;
  if (::pread(fd, &past_end, 1, static_cast<off_t>(file->size)) != 0 ||
      ::lseek(fd, static_cast<off_t>(file->size), SEEK_SET) < 0) {
    ::munmap(map, length);
    return read();
  }
  WholeText text;
  text.map_ = map;
  text.map_size_ = length;
  text.view_ = std::string_view(static_cast<const char*>(map) + (file->at - from),
                                static_cast<std::size_t>(file->size - file->at));
  return text;
}

}  // namespace vmr::base
