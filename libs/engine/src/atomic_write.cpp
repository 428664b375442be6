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

std::string temporary_name(const std::filesystem::path& target, unsigned attempt) {
  std::string name = target.filename().string();
  if (name.empty() || !utf8::is_valid(name)) name = "output";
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

}  // namespace

EngineResult<void> write_file_atomically(const std::filesystem::path& target,
                                         std::string_view bytes) {
  std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(io_error(ec.value()));
  } else {
    folder = ".";
  }

  std::filesystem::path temp;
  int fd = create_exclusive_temporary(
      folder, [&](unsigned attempt) { return temporary_name(target, attempt); }, temp);
  if (fd < 0) return std::unexpected(io_error(errno));

  const auto fail_and_clean = [&](int error_number) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(io_error(error_number));
  };
  if (!write_all(fd, bytes)) return fail_and_clean(errno);
  if (::fsync(fd) != 0) return fail_and_clean(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail_and_clean(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail_and_clean(errno);
  sync_folder(folder);
  return {};
}

}  // namespace vmr::engine
