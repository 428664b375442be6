#include "installer_launch.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "installer_download.hpp"
#include "installer_files.hpp"
#include "offline_installers.hpp"
#include "release_check.hpp"
#include "version.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/app/file_uri.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/white_space.hpp"

extern char** environ;

namespace vmr::app::updates {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 3> kSilentSwitches{"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                     "/NORESTART"};

LaunchResult failed(std::string error) {
  return {false, std::move(error)};
}

void reap_installer(GPid pid, gint, gpointer) {
  g_spawn_close_pid(pid);
}

bool inside(const fs::path& file, const fs::path& folder) {
  return path_key(file.parent_path()) == path_key(normalize_policy_path(folder).path);
}

}  // namespace

std::expected<void, std::string> refuse_rollback(const InstallerStatement& statement,
                                                 const UpdateEndpoints& endpoints) {
  if (compare_versions(statement.version, endpoints.current_version) < 0)
    return std::unexpected(std::string(kOlderInstallerText) + statement.version);
  return {};
}

const json::RecordDescriptor<LaunchResult>& launched_installer_descriptor() {
  static const json::RecordDescriptor<LaunchResult> d(
      "struct LaunchResult", {json::required<&LaunchResult::success>("success")});
  return d;
}

const json::RecordDescriptor<LaunchResult>& failed_launch_descriptor() {
  static const json::RecordDescriptor<LaunchResult> d(
      "struct LaunchResult", {json::required<&LaunchResult::success>("success"),
                              json::required<&LaunchResult::error>("error")});
  return d;
}

std::string write_launch_result(const LaunchResult& result) {
  return result.success ? answer_record_or<LaunchedInstallerReader>(result, "{}")
                        : answer_record_or<FailedLaunchReader>(result, "{}");
}

std::expected<fs::path, std::string> copy_verified_installer(const fs::path& installer,
                                                            const fs::path& updates_folder,
                                                            const UpdateEndpoints& endpoints) {
  const std::string name = installer.filename().string();
  const fs::path target = updates_folder / name;
  const fs::path temporary = updates_folder / ("." + name + ".copy.tmp");
  // Read first, so that an installer without a signature is not copied.
  const auto signature = read_signature_file(installer.string() + ".sig");
  if (!signature) return std::unexpected(std::string(kBadSignatureText));
  // The signed size bounds the copy: a file of another size is refused
  // before a byte of it is copied or hashed.
  const auto stated = stated_installer(*signature, endpoints.size_cap);
  if (!stated) return std::unexpected(stated.error());
  const auto opened = base::open_regular_file(installer);
  if (!opened) return std::unexpected(std::string(kInstallerMissingText));
  const int in = *opened;
  struct stat st {};
  if (::fstat(in, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != stated->size) {
    ::close(in);
    return std::unexpected(std::string(kBadSignatureText));
  }
  std::error_code ec;
  fs::create_directories(updates_folder, ec);
  auto out = create_fresh_file(temporary);
  if (!out) {
    ::close(in);
    return std::unexpected(out.error());
  }
  const auto give_up = [&](std::string text) -> std::expected<fs::path, std::string> {
    ::close(in);
    if (*out >= 0) ::close(*out);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(text));
  };
  InstallerDigest digest;
  std::vector<char> buffer(1 << 20);
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up(system_error_text(errno));
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    // Grown since: not the signed file.
    if (copied > stated->size) return give_up(std::string(kBadSignatureText));
    if (!write_all(*out, buffer.data(), static_cast<std::size_t>(n)))
      return give_up(system_error_text(errno));
    digest.update(buffer.data(), static_cast<std::size_t>(n));
  }
  digest.finish();
  const int fd = *out;
  *out = -1;
  if (::close(fd) != 0) return give_up(system_error_text(errno));
  auto statement = check_signed_installer(*signature, endpoints.key, digest, name);
  if (!statement) return give_up(std::move(statement.error()));
  if (auto refused = refuse_rollback(*statement, endpoints); !refused)
    return give_up(std::move(refused.error()));
  if (::rename(temporary.c_str(), target.c_str()) != 0) return give_up(system_error_text(errno));
  ::close(in);
  return target;
}

std::expected<void, std::string> start_installer(const fs::path& program, bool silent) {
  if (::chmod(program.c_str(), 0700) != 0) return std::unexpected(system_error_text(errno));
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  if (silent)
    for (const char* s : kSilentSwitches) argv.push_back(const_cast<char*>(s));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session, so the installer outlives the program.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return std::unexpected(system_error_text(error));
  g_child_watch_add(pid, reap_installer, nullptr);
  return {};
}

std::expected<LaunchResult, std::string> apply_update(AppState& state,
                                                      const UpdateEndpoints& endpoints,
                                                      Opener* opener, std::string_view file_path,
                                                      bool silent) {
  fs::path path;
  bool registered = false;
  {
    auto policy = state.path_policy.lock();
    if (!policy) return std::unexpected(policy.error());
    auto checked = check_update_path(**policy, file_path);
    if (!checked) return std::unexpected(checked.error());
    path = *checked;
    registered = (*policy)->update_files.contains(path_key(path));
  }
  // A file that is only allowed (the start-up document, a second start's
  // path) must at least be named as an installer of the program.
  if (!registered && !inspect_offline_installer(path, endpoints.current_version))
    return std::unexpected("Access denied for update path: " + std::string(file_path));
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return failed(std::string(kInstallerMissingText));

  const fs::path updates_folder = state.data_dir / "updates";
  fs::path start = path;
  if (inside(path, updates_folder)) {
    auto verified = verify_installer(path, endpoints.key, endpoints.size_cap);
    if (!verified) return failed(std::move(verified.error()));
    if (auto refused = refuse_rollback(*verified, endpoints); !refused)
      return failed(std::move(refused.error()));
  } else {
    auto copy = copy_verified_installer(path, updates_folder, endpoints);
    if (!copy) return failed(copy.error());
    start = *copy;
  }

  if (is_package_installer_name(ascii_lower(start.filename().string()))) {
    // A package is handed to the desktop's installer, which asks for
    // consent itself.
    if (!opener) return failed("no opener");
    const auto uri = file_uri_for(start);
    if (!uri) return failed(uri.error());
    const auto opened = opener->open_url(*uri);
    if (!opened) return failed(opened.error());
    return LaunchResult{true, {}};
  }
  if (auto started = start_installer(start, silent); !started) return failed(started.error());
  return LaunchResult{true, {}};
}

std::string release_url_to_open(const std::optional<std::string>& url,
                                const UpdateEndpoints& endpoints) {
  if (url) {
    const std::string_view trimmed = utf8::trim_white_space(*url);
    if (is_http_url(trimmed)) return std::string(trimmed);
  }
  return endpoints.release_page_url;
}

}  // namespace vmr::app::updates
