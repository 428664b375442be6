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

namespace vmr::base {

struct ReadWholeError {
  int error_number = 0;    // the system's, when a read failed
  bool too_large = false;  // more than the limit: nothing is returned
};

// More than `limit` bytes is `too_large`; a regular file beyond it is
// refused before any of it is read. The descriptor stays open.
std::expected<std::string, ReadWholeError> read_whole(
    int fd, std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vmr::base
