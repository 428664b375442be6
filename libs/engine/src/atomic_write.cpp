#include "vmr/engine/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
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
  return candidate.empty();
}

}  // namespace

EngineResult<void> write_file_atomically(const std::filesystem::path& target,
                                         std::string_view bytes) {
  std::filesystem::path destination;
  if (const int e = resolve_save_destination(target, destination); e != 0)
    return std::unexpected(io_error(e));
  std::filesystem::path folder = destination.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(io_error(ec.value()));
  } else {
    folder = ".";
  }
  ReplacedFile replaced;
  if (const int e = inspect_replaced_file(destination, replaced); e != 0)
    return std::unexpected(io_error(e));

  const std::string name = temporary_base(destination);
  std::filesystem::path temp;
  int fd = create_exclusive_temporary(
      folder, [&](unsigned attempt) { return temporary_name(name, attempt); }, temp);
  if (fd < 0) return std::unexpected(io_error(errno));
  keep_replaced_rights(fd, replaced);

  const auto fail_and_clean = [&](int error_number) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(io_error(error_number));
  };
  if (!write_all(fd, bytes)) return fail_and_clean(errno);
  if (::fsync(fd) != 0) return fail_and_clean(errno);
  // Renamed while still open (and locked), so no clean-up of another save
  // can take it for a dead one's; the bytes are on the disk already.
  if (::rename(temp.c_str(), destination.c_str()) != 0) return fail_and_clean(errno);
  ::close(fd);
  sync_folder(folder);
  remove_stale_temporaries(
      folder, [&](std::string_view candidate) { return is_temporary_name_of(candidate, name); });
  return {};
}

}  // namespace vmr::engine
