#pragma once
// The bytes of an open descriptor up to its end, read straight into the
// text in large blocks: a regular file is sized by fstat and read in as few
// calls as the system allows; a pipe's text grows by doubling. A document
// arrives this way on every probe run and every file open, megabytes at a
// time.
#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace vmr::base {

struct ReadWholeError {
  int error_number = 0;    // the system's, when a read failed
  bool too_large = false;  // more than the limit: nothing is returned
};

// More than `limit` bytes is `too_large`; a regular file beyond it is
// refused before any of it is read. The descriptor stays open.
std::expected<std::string, ReadWholeError> read_whole(
    int fd, std::size_t limit = std::numeric_limits<std::size_t>::max());

// The same bytes for a reader that only looks at them: the rest of a regular
// file is mapped read-only, so no memory is filled with a copy (for a large
// document most of a read's time is the kernel faulting in fresh pages);
// anything else, or a file the mapping cannot serve, is read by `read_whole`.
// The descriptor is left at the end, as after a read. Another process that
// truncates the file while the text is in use makes its reader fault: the
// price of the mapping, for descriptors that nothing else is writing.
class WholeText {
 public:
  WholeText() = default;
  explicit WholeText(std::string text) : read_(std::move(text)), view_(read_) {}
  WholeText(WholeText&& other) noexcept;
  WholeText& operator=(WholeText&& other) noexcept;
  ~WholeText();

  std::string_view text() const noexcept { return view_; }
  bool mapped() const noexcept { return map_ != nullptr; }

 private:
  friend std::expected<WholeText, ReadWholeError> read_whole_text(int, std::size_t);
  void release() noexcept;

  std::string read_;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::string_view view_;
};

std::expected<WholeText, ReadWholeError> read_whole_text(
    int fd, std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vmr::base
