#pragma once
// Reads a whole file of at most `limit` bytes; none when it is missing,
// unreadable, not a regular file or larger.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vmr::app {

std::optional<std::string> read_bounded_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace vmr::app
