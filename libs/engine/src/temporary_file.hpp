#pragma once
// The steps every atomic save of the engine shares: finding the file a save
// replaces (through symbolic links, so a link stays a link), refusing a
// read-only one, a temporary file created exclusively beside it (never
// truncating or following a planted file or link) that takes the replaced
// file's permissions and is locked while it is written, the folder synced
// after the rename so the new name survives a crash, and the removal of
// temporary files that killed saves of the same target left behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vmr::engine {

// The file a save of `target` replaces: the target itself, or for a symbolic
// link the path at the end of its chain (relative links read from the link's
// folder), which need not exist yet. ELOOP for a chain that does not end.
int resolve_save_destination(const std::filesystem::path& target, std::filesystem::path& out);

// The permissions and owner of the file a save replaces, when there is one.
struct ReplacedFile {
  bool exists = false;
  struct stat st {};
};

// Reads what a save must keep of `destination`; 0, or the errno that refuses
// the save: EACCES for a file this process may not write (a read-only file
// is refused, not silently replaced, as a rename over it is elsewhere).
int inspect_replaced_file(const std::filesystem::path& destination, ReplacedFile& out);

// Tries the names that name_for(attempt) gives until one can be created;
// returns the open descriptor (or -1 with errno set) and leaves its path in
// temp. The file is locked for as long as the descriptor is open, so that
// remove_stale_temporaries can tell a live save's file from a dead one's.
template <class NameFor>
int create_exclusive_temporary(const std::filesystem::path& folder, NameFor name_for,
                               std::filesystem::path& temp) {
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temp = folder / name_for(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd >= 0) ::flock(fd, LOCK_EX);
  return fd;
}

// Gives the temporary file the replaced file's permission bits (and, where
// the system allows it, its owner and group) before any byte is written.
void keep_replaced_rights(int fd, const ReplacedFile& replaced);

void sync_folder(const std::filesystem::path& folder);

// Removes every regular file of `folder` whose name `is_temporary_name`
// accepts and that no live save holds locked. Failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view)>& is_temporary_name);

}  // namespace vmr::engine
