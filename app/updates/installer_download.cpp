/*
 * Downloads an update installer into the updates folder and lets it reach its final name only
 * after its signature has been checked. download_update_installer runs the steps in a fixed order:
 * transfer to a temporary file, ELF test, signature fetch and check, signature stored, installer
 * renamed, registration. The handlers it gives to http_get share the refusal text, byte counts,
 * digest and temporary file by reference, and a TemporaryFile removes the partial file on early
 * returns. The other functions derive names and addresses, compute progress and build the JSON
 * answers.
 */
#include "installer_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "http_client.hpp"
#include "installer_files.hpp"
#include "network_diagnosis.hpp"
#include "release_check.hpp"
#include "version.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/path_text_reader.hpp"
#include "vmr/base/read_regular_file.hpp"

namespace vmr::app::updates {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultName = "Velmora-Setup.AppImage";

// The temporary file of one download: removed unless kept.
struct TemporaryFile {
  fs::path path;
  int fd = -1;
  // Set only once this download has made the file, so the destructor never unlinks a file it did
  // not create.
  bool created = false;
  ~TemporaryFile() { discard(); }
  void close_fd() {
    if (fd >= 0) ::close(fd);
    // Resetting to -1 makes a second close harmless; the number may by then belong to another open
    // file.
    fd = -1;
  }
  void discard() {
    close_fd();
    if (created) ::unlink(path.c_str());
    created = false;
  }
};

std::expected<std::string, std::string> fetch_signature(const UpdateEndpoints& endpoints,
                                                        std::string_view url) {
  HttpRequest request{signature_url(url), endpoints.user_agent, {}, endpoints.download_timeout_ms,
                      endpoints.ca_file};
  std::string body;
  HttpHandlers handlers;
  // An unannounced length arrives as -1 and passes here, which leaves the limit to the chunk
  // handler.
  handlers.on_headers = [](long status, std::int64_t length) {
    return status >= 200 && status <= 299 &&
           length <= static_cast<std::int64_t>(kMaxSignatureBytes);
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    // Comparing with the room left cannot wrap, since the body never grows past the maximum.
    if (chunk.size() > kMaxSignatureBytes - body.size()) return false;
    body.append(chunk);
    return true;
  };
  const HttpOutcome outcome = http_get(request, handlers);
  if (!outcome.ok()) return std::unexpected(outcome.error);
  return body;
}

// The signature beside the installer, written whole before it is renamed
// into place.
std::expected<void, std::string> store_signature(const fs::path& path, std::string_view text) {
  // The temporary name lies in the same folder, so the rename stays on one file system and
  // replaces the target in one step. For "a.sig" it is ".a.sig.tmp".
  const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
  auto fd = create_fresh_file(temporary);
  if (!fd) return std::unexpected(fd.error());
  const bool written = write_all(*fd, text.data(), text.size());
  // Saved at once, because the close below may overwrite errno.
  const int error = errno;
  if (::close(*fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return std::unexpected(system_error_text(written ? errno : error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Kept before the unlink, which may set errno itself.
    const int e = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(system_error_text(e));
  }
  return {};
}

UpdateDownloadResult failure(std::string text) {
  UpdateDownloadResult r;
  r.error = std::move(text);
  return r;
}

}  // namespace

std::string installer_name(std::string_view url) {
  url = url.substr(0, url.find('?'));
  const auto slash = url.rfind('/');
  if (slash != std::string_view::npos) url.remove_prefix(slash + 1);
  std::string name = safe_installer_name(url);
  // "." and ".." would name the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string::npos) return std::string(kDefaultName);
  return name;
}

std::string signature_url(std::string_view url) {
  const auto end = url.find_first_of("?#");
  std::string out(url.substr(0, end));
  out += ".sig";
  if (end != std::string_view::npos) out += url.substr(end);
  return out;
}

// For 3,000,000 of 12,000,000 bytes after 2 seconds this gives 25 percent, 1,500,000 bytes per
// second and 6 seconds left. An unknown total (0) leaves percent and eta at 0.
DownloadProgress progress_at(std::uint64_t transferred, std::uint64_t total,
                             std::chrono::steady_clock::duration elapsed) {
  DownloadProgress p;
  p.transferred = transferred;
  p.total = total;
  if (total > 0)
    p.percent = std::min<std::uint64_t>(
        100, static_cast<std::uint64_t>(static_cast<long double>(transferred) * 100 / total));
  // The floor of 0.05 seconds avoids a division by zero and absurd speeds on the first chunks.
  const double seconds = std::max(std::chrono::duration<double>(elapsed).count(), 0.05);
  const double speed = static_cast<double>(transferred) / seconds;
  // Converting a double beyond the integer's range is undefined, so such a speed is clamped
  // instead.
  if (speed >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
    p.speed = std::numeric_limits<std::uint64_t>::max();
  else if (speed > 0)
    p.speed = static_cast<std::uint64_t>(speed);
  // Requiring total above transferred keeps the unsigned subtraction from wrapping when more
  // arrives than was announced.
  if (total > transferred && p.speed > 0) p.eta = (total - transferred) / p.speed;
  return p;
}

const json::RecordDescriptor<DownloadProgress>& download_progress_descriptor() {
  using R = DownloadProgress;
  static const json::RecordDescriptor<R> d("struct DownloadProgress",
                                           {
                                               json::required<&R::percent, json::U64>("percent"),
                                               json::required<&R::transferred, json::U64>("transferredBytes"),
                                               json::required<&R::total, json::U64>("totalBytes"),
                                               json::required<&R::speed, json::U64>("speedBytesPerSec"),
                                               json::required<&R::eta, json::U64>("etaSeconds"),
                                           });
  return d;
}

const json::RecordDescriptor<UpdateDownloadResult>& downloaded_installer_descriptor() {
  using R = UpdateDownloadResult;
  // A download succeeds only once its signature verified: the success is
  // the verification.
  static const json::RecordDescriptor<R> d(
      "struct UpdateDownloadResult", {
                                         json::required<&R::success>("success"),
                                         json::required<&R::file_path, PathText>("filePath"),
                                         json::required<&R::file_size, json::U64>("fileSize"),
                                         json::required<&R::sha256>("sha256"),
                                         json::required<&R::success>("signatureVerified"),
                                     });
  return d;
}

const json::RecordDescriptor<UpdateDownloadResult>& failed_download_descriptor() {
  using R = UpdateDownloadResult;
  static const json::RecordDescriptor<R> d("struct UpdateDownloadResult",
                                           {
                                               json::required<&R::success>("success"),
                                               json::required<&R::error>("error"),
                                           });
  return d;
}

std::string write_progress(const DownloadProgress& progress) {
  return answer_record_or<DownloadProgressReader>(progress, "{}");
}

std::string write_download_result(const UpdateDownloadResult& result) {
  return result.success ? answer_record_or<DownloadedInstallerReader>(result, "{}")
                        : answer_record_or<FailedDownloadReader>(result, "{}");
}

bool starts_with_elf_magic(const fs::path& path) {
  const auto fd = base::open_regular_file(path);
  if (!fd) return false;
  unsigned char magic[4] = {};
  const ssize_t n = ::read(*fd, magic, sizeof magic);
  ::close(*fd);
  // A file shorter than four bytes fails on the count, before its bytes are compared.
  return n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

UpdateDownloadResult download_update_installer(const UpdateEndpoints& endpoints,
                                               const fs::path& data_dir, std::string_view url,
                                               EventSink* events,
                                               const RegisterInstaller& register_installer) {
  // 1. Only https, redirects included (the client refuses any other).
  if (!is_https_url(url)) return failure(std::string(kInvalidUrlText));
  const fs::path folder = data_dir / "updates";
  const std::string name = installer_name(url);
  const fs::path final_path = folder / name;
  // Declared before the handlers and living to the end of the function, so each failure return
  // below cleans up through its destructor.
  TemporaryFile temporary{folder / ("." + name + ".download.tmp")};

  // 2. The answer is judged at its headers, before anything exists; then
  // each chunk is counted against the cap, written and hashed.
  const auto emit = [events](const DownloadProgress& p) {
    if (events) events->emit(kProgressEvent, write_progress(p));
  };
  // The handlers put their own reason here, since http_get reports only that the transfer was
  // stopped.
  std::optional<std::string> refusal;
  std::uint64_t total = 0, transferred = 0;
  InstallerDigest digest;
  const auto start = endpoints.clock();
  auto last_event = start;
  HttpHandlers handlers;
  handlers.on_headers = [&](long status, std::int64_t length) {
    if (status < 200 || status > 299) refusal = "HTTP " + std::to_string(status);
    total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    if (!refusal && total > endpoints.size_cap) refusal = std::string(kTooLargeText);
    return !refusal;
  };
  // Creates the file on the first chunk and does nothing on later calls. A folder that cannot be
  // made is not reported here; creating the file in it then fails with its own text.
  const auto open_temporary = [&]() -> bool {
    if (temporary.created) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto fd = create_fresh_file(temporary.path);
    if (!fd) {
      refusal = fd.error();
      return false;
    }
    temporary.fd = *fd;
    temporary.created = true;
    return true;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    if (!open_temporary()) return false;
    // The sum saturates instead of wrapping round to a small count that would pass the cap.
    transferred = chunk.size() > UINT64_MAX - transferred ? UINT64_MAX : transferred + chunk.size();
    if (transferred > endpoints.size_cap) {
      refusal = std::string(kTooLargeText);
      return false;
    }
    if (!write_all(temporary.fd, chunk.data(), chunk.size())) {
      refusal = system_error_text(errno);
      return false;
    }
    digest.update(chunk.data(), chunk.size());
    const auto now = endpoints.clock();
    // Events are at least one interval apart, counted from the start, so a download that ends
    // within 120 ms sends only the closing one.
    if (now - last_event >= kProgressInterval) {
      last_event = now;
      emit(progress_at(transferred, total, now - start));
    }
    return true;
  };
  const HttpOutcome outcome =
      http_get({std::string(url), endpoints.user_agent, {}, endpoints.download_timeout_ms,
                endpoints.ca_file},
               handlers);
  // Checked first, because a handler's stop also leaves a generic client error in the outcome.
  if (refusal) return failure(*refusal);
  if (!outcome.answered) return failure(send_error_text(outcome.error));
  if (!outcome.ok()) return failure(outcome.error);
  // An empty body still makes its (empty) file.
  if (!open_temporary()) return failure(*refusal);
  const int fd = temporary.fd;
  // Ownership is given up before the close, so the destructor cannot close the same number again
  // if this one fails.
  temporary.fd = -1;
  if (::close(fd) != 0) return failure(system_error_text(errno));
  digest.finish();

  // 3. A program must be an ELF file; a package has no magic to test.
  const std::string lower = ascii_lower(name);
  if (is_program_installer_name(lower) && !starts_with_elf_magic(temporary.path))
    return failure(std::string(kNotElfText));

  // 4. Nothing unsigned is kept: the release key's signature must verify
  // against the bytes that were written, and state them under this name.
  const auto signature = fetch_signature(endpoints, url);
  if (!signature) return failure(std::string(kBadSignatureText));
  const auto statement = check_signed_installer(*signature, endpoints.key, digest, name);
  if (!statement) return failure(statement.error());
  const fs::path signature_path = folder / (name + ".sig");
  // The signature goes in before the installer, so the new file never stands under its final name
  // without it.
  if (auto stored = store_signature(signature_path, *signature); !stored)
    return failure(stored.error());
  if (::rename(temporary.path.c_str(), final_path.c_str()) != 0) {
    const int error = errno;
    ::unlink(signature_path.c_str());
    return failure(system_error_text(error));
  }
  // The file now bears its final name, so the destructor has nothing left to remove.
  temporary.created = false;

  DownloadProgress done;
  done.percent = 100;
  done.transferred = transferred;
  // The announced length may be missing or too small, so the closing event never shows a total
  // below the bytes received.
  done.total = std::max(total, transferred);
  emit(done);
  if (register_installer) register_installer(final_path);

  UpdateDownloadResult r;
  r.success = true;
  r.file_path = final_path;
  r.file_size = transferred;
  r.sha256 = digest.sha256_hex();
  return r;
}

}  // namespace vmr::app::updates
