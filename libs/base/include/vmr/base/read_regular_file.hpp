#pragma once
// The one reader of files that come from outside (documents, imports,
// settings, plugin folders, signatures, logs, the kernel's tables). Only a
// regular file is read: the path is opened without blocking, so a FIFO in a
// file's place answers at once, and the type is taken from the opened
// descriptor, so a swap after a first look changes nothing. A file may say it
// is empty and still give bytes (the kernel's own files do): it is read to
// its end, held to the same limit as a file that grows while it is read.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace vmr::base {

struct ReadFileError {
  enum class Kind {
    kSystem,          // the open, the stat or a read failed: `error_number`
    kNotRegularFile,  // a folder (`error_number` EISDIR), a FIFO, a device, a socket
    kTooLarge,        // more than the limit, by its size or by what it gave
  };
  Kind kind = Kind::kSystem;
  int error_number = 0;
  // The size the file reported when it was opened (0 unless it is regular).
  std::uint64_t size = 0;
};

// An open descriptor of a regular file, opened read-only, close-on-exec and
// without blocking; the caller closes it.
std::expected<int, ReadFileError> open_regular_file(const std::filesystem::path& path);

// All the bytes of a regular file of at most `limit` bytes.
std::expected<std::string, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            std::size_t limit);

// The errno that stands for the error: its own for a system error, EISDIR or
// EINVAL for what is no regular file, EFBIG for too large.
int error_number_of(const ReadFileError& error);

}  // namespace vmr::base
