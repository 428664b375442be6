#pragma once
// Reads a whole file of at most `limit` bytes. Links are followed; anything
// but a regular file is refused without waiting on it (a FIFO is never
// blocked on).
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vmr::app {

// The bytes, or why not: the system's error, EISDIR or EINVAL for what is
// no regular file, EFBIG for a file larger than `limit`.
std::expected<std::string, std::error_code> read_bounded_file_or_error(
    const std::filesystem::path& path, std::size_t limit);

// None when the file is missing, unreadable, not a regular file or larger.
std::optional<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace vmr::app
