#pragma once
// The file steps that the download and the launch share: fresh files that
// no planted link can redirect, whole writes, and the system's error text.
#include <expected>
#include <filesystem>
#include <string>

namespace vmr::app::updates {

std::string system_error_text(int error);

// Writes every byte, retrying interrupted and short writes; false sets errno.
bool write_all(int fd, const char* data, std::size_t size);

// A fresh file at `path` for writing, mode 0600: an old file or link of that
// name is removed first, and the new one is made without following a link.
// The descriptor, or the system's text.
std::expected<int, std::string> create_fresh_file(const std::filesystem::path& path);

}  // namespace vmr::app::updates
