#pragma once
// File times as the session compares them, and the stamp of a file.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "vmr/engine/workspace_session.hpp"

namespace vmr::engine {

// Nanoseconds since 1970-01-01 UTC; 0 for a time before 1970.
inline std::uint64_t nanoseconds_since_1970(const struct timespec& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// None when the file information cannot be read.
inline std::optional<DocumentFileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return DocumentFileStamp{path, nanoseconds_since_1970(st.st_mtim),
                           static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace vmr::engine
