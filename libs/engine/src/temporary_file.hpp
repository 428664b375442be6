#pragma once
// The two steps every atomic save of the engine shares: a temporary file
// created exclusively beside the target (never truncating or following a
// planted file or link), and the folder synced after the rename so the new
// name survives a crash.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace vmr::engine {

// Tries the names that name_for(attempt) gives until one can be created;
// returns the open descriptor (or -1 with errno set) and leaves its path in temp.
template <class NameFor>
int create_exclusive_temporary(const std::filesystem::path& folder, NameFor name_for,
                               std::filesystem::path& temp) {
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temp = folder / name_for(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  return fd;
}

inline void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace vmr::engine
