/*
 * Replaces a file in one step: the bytes go to a temporary file in the destination's folder, which
 * is flushed and then renamed over the destination. AtomicFileWriter::open prepares the folder and
 * the temporary, write appends to it, and commit flushes, renames and clears leftovers of earlier
 * saves. They share a State with the descriptor, the temporary's path and the first errno, so one
 * failed write makes later writes and the commit fail too. A writer dropped before a successful
 * commit removes its temporary.
 */
#include "vmr/engine/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "temporary_file.hpp"
#include "vmr/base/utf8.hpp"

namespace vmr::engine {
namespace {

std::uint64_t nanoseconds_since_1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

// The file name that the temporary names carry.
std::string temporary_base(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  if (name.empty() || !utf8::is_valid(name)) name = "output";
  return name;
}

std::string temporary_name(const std::string& name, unsigned attempt) {
  // For "book.vmr", process 41 and time 7 this gives ".book.vmr.tmp.41.7", and attempt 2 adds
  // "-2". is_temporary_name_of parses this form, so the two must change together.
  std::string out =
      fmt::format(".{}.tmp.{}.{}", name, static_cast<long>(::getpid()), nanoseconds_since_1970());
  if (attempt > 0) out += fmt::format("-{}", attempt);
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The system may take fewer bytes than offered, so the next round continues with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// ".<name>.tmp.<pid>.<nanoseconds>", with "-<attempt>" after a clash.
bool is_temporary_name_of(std::string_view candidate, std::string_view name) {
  const std::string prefix = fmt::format(".{}.tmp.", name);
  if (!candidate.starts_with(prefix)) return false;
  candidate.remove_prefix(prefix.size());
  const auto digits = [&candidate] {
    std::size_t n = 0;
    while (n < candidate.size() && candidate[n] >= '0' && candidate[n] <= '9') ++n;
    candidate.remove_prefix(n);
    return n > 0;
  };
  if (!digits() || !candidate.starts_with('.')) return false;
  candidate.remove_prefix(1);
  if (!digits()) return false;
  if (candidate.starts_with('-')) {
    candidate.remove_prefix(1);
    if (!digits()) return false;
  }
  // Nothing may follow the numbers: ".a.tmp.12.34-1" matches, ".a.tmp.12.34-1x" does not and is
  // left alone.
  return candidate.empty();
}

}  // namespace

struct AtomicFileWriter::State {
  std::filesystem::path destination, folder, temp;
  std::string name;
  int fd = -1;
  int error = 0;  // the first failure's errno

  ~State() {
    if (fd >= 0) ::close(fd);
    // A non-empty path means the temporary is still this writer's to remove; commit clears it once
    // the rename has succeeded.
    if (!temp.empty()) ::unlink(temp.c_str());
  }
};

AtomicFileWriter::AtomicFileWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&&) noexcept = default;
AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&&) noexcept = default;
AtomicFileWriter::~AtomicFileWriter() = default;

EngineResult<AtomicFileWriter> AtomicFileWriter::open(const std::filesystem::path& target) {
  auto state = std::make_unique<State>();
  if (const int e = resolve_save_destination(target, state->destination); e != 0)
    return std::unexpected(io_error(e));
  state->folder = state->destination.parent_path();
  if (!state->folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(state->folder, ec);
    if (ec) return std::unexpected(io_error(ec.value()));
  } else {
    // A bare file name has no parent path, so the current directory is named for creating the
    // temporary and syncing the folder.
    state->folder = ".";
  }
  ReplacedFile replaced;
  if (const int e = inspect_replaced_file(state->destination, replaced); e != 0)
    return std::unexpected(io_error(e));

  state->name = temporary_base(state->destination);
  state->fd = create_exclusive_temporary(
      state->folder, [&](unsigned attempt) { return temporary_name(state->name, attempt); },
      state->temp);
  if (state->fd < 0) {
    // errno is copied before anything else can change it, and the path is cleared so that the
    // destructor unlinks nothing.
    const int e = errno;
    state->temp.clear();
    return std::unexpected(io_error(e));
  }
  keep_replaced_rights(state->fd, replaced);
  return AtomicFileWriter(std::move(state));
}

bool AtomicFileWriter::write(std::string_view bytes) {
  if (state_->error != 0) return false;
  if (!write_all(state_->fd, bytes)) state_->error = errno != 0 ? errno : EIO;
  return state_->error == 0;
}

EngineResult<void> AtomicFileWriter::commit() {
  State& s = *state_;
  // A successful commit leaves fd at -1, so another one throws; after a failed commit the
  // descriptor stays open and a repeat returns the same error.
  if (s.fd < 0) throw std::logic_error("a file committed twice");
  // The flush must come before the rename, or a crash could leave the destination's name on
  // incomplete data.
  if (s.error == 0 && ::fsync(s.fd) != 0) s.error = errno;
  // Renamed while still open (and locked), so no clean-up of another save
  // can take it for a dead one's; the bytes are on the disk already.
  if (s.error == 0 && ::rename(s.temp.c_str(), s.destination.c_str()) != 0) s.error = errno;
  if (s.error != 0) return std::unexpected(io_error(s.error));  // the state removes the file
  s.temp.clear();
  ::close(s.fd);
  s.fd = -1;
  sync_folder(s.folder);
  remove_stale_temporaries(s.folder, [&](std::string_view candidate) {
    return is_temporary_name_of(candidate, s.name);
  });
  return {};
}

EngineResult<void> write_file_atomically(const std::filesystem::path& target,
                                         std::string_view bytes) {
  auto file = AtomicFileWriter::open(target);
  if (!file) return std::unexpected(file.error());
  // The result can be dropped here because the state keeps the failure and commit returns it.
  file->write(bytes);
  return file->commit();
}

}  // namespace vmr::engine
