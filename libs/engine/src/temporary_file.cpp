/*
 * Helpers around the temporary file that a save writes and then renames into place. A save first
 * resolves its real destination and inspects what is there; the ReplacedFile it gets back is later
 * applied to the open temporary, and the stale-file sweep relies on the lock a live save holds.
 * Rights, syncing and sweeping are best effort and report nothing, while the first two steps
 * return 0 or an errno.
 */
#include "temporary_file.hpp"

#include <dirent.h>

#include <string>
#include <system_error>

namespace vmr::engine {

namespace fs = std::filesystem;

int resolve_save_destination(const fs::path& target, fs::path& out) {
  out = target;
  // A chain of up to 39 links resolves: the 40th lookup must find something other than a link, so
  // a cycle ends here instead of spinning.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::error_code ec;
    const fs::path next = fs::read_symlink(out, ec);
    if (ec) return 0;
    out = next.is_absolute() ? next : out.parent_path() / next;
  }
  return ELOOP;
}

int inspect_replaced_file(const fs::path& destination, ReplacedFile& out) {
  out = {};
  if (::stat(destination.c_str(), &out.st) != 0) return 0;
  out.exists = true;
  if (S_ISREG(out.st.st_mode) && ::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
    return errno;
  return 0;
}

void keep_replaced_rights(int fd, const ReplacedFile& replaced) {
  if (!replaced.exists || !S_ISREG(replaced.st.st_mode)) return;
  struct stat own {};
  // Ownership goes first, because a change of owner can clear the set-user and set-group bits that
  // fchmod then puts back.
  if (::fstat(fd, &own) == 0 &&
      (own.st_uid != replaced.st.st_uid || own.st_gid != replaced.st.st_gid))
    (void)::fchown(fd, replaced.st.st_uid, replaced.st.st_gid);  // allowed only to some
  (void)::fchmod(fd, replaced.st.st_mode & 07777);
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void remove_stale_temporaries(const fs::path& folder,
                              const std::function<bool(std::string_view)>& is_temporary_name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!is_temporary_name(name)) continue;
    // O_NONBLOCK keeps a FIFO with a matching name from hanging the sweep, and O_NOFOLLOW makes a
    // link fail to open.
    const int fd =
        ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // The lock is free only when the save that made the file has ended
    // without renaming it: killed, or failed before its clean-up.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace vmr::engine
