#pragma once
// The in-program download of an installer into the updates folder: streamed
// to a temporary file and hashed on the way, refused over the size cap, and
// put in place and registered only once the release key's signature, fetched
// beside it, verifies.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update_endpoints.hpp"
#include "vmr/app/platform.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app::updates {

inline constexpr std::string_view kInvalidUrlText = "כתובת הורדה לא תקינה";
inline constexpr std::string_view kNotElfText = "הקובץ שהורד אינו קובץ התקנה תקין (ELF)";
inline constexpr std::string_view kProgressEvent = "vmr:update-download-progress";
inline constexpr std::chrono::milliseconds kProgressInterval{120};

// The file name an address gives: up to its first "?", after its last "/",
// every character but ASCII letters, digits, "-" and "." as one "_".
// Nothing usable (empty, or dots alone) gives "Velmora-Setup.AppImage".
std::string installer_name(std::string_view url);

// The signature's address: ".sig" added to the path, before any query.
std::string signature_url(std::string_view url);

struct DownloadProgress {
  std::uint64_t percent = 0, transferred = 0, total = 0, speed = 0, eta = 0;
};
DownloadProgress progress_at(std::uint64_t transferred, std::uint64_t total,
                             std::chrono::steady_clock::duration elapsed);
// The progress event's record, its keys in its table's order.
const json::RecordDescriptor<DownloadProgress>& download_progress_descriptor();
using DownloadProgressReader = json::RecordOf<DownloadProgress, &download_progress_descriptor>;
std::string write_progress(const DownloadProgress& progress);

struct UpdateDownloadResult {
  bool success = false;
  std::filesystem::path file_path;
  std::uint64_t file_size = 0;
  std::string sha256;
  std::string error;
};
// The answer's two records: a success with the installer's file, its size,
// its digest and the verified signature, or a failure with its text.
const json::RecordDescriptor<UpdateDownloadResult>& downloaded_installer_descriptor();
const json::RecordDescriptor<UpdateDownloadResult>& failed_download_descriptor();
using DownloadedInstallerReader =
    json::RecordOf<UpdateDownloadResult, &downloaded_installer_descriptor>;
using FailedDownloadReader = json::RecordOf<UpdateDownloadResult, &failed_download_descriptor>;
std::string write_download_result(const UpdateDownloadResult& result);

// Registers an installer that may now be started.
using RegisterInstaller = std::function<void(const std::filesystem::path&)>;

UpdateDownloadResult download_update_installer(const UpdateEndpoints& endpoints,
                                               const std::filesystem::path& data_dir,
                                               std::string_view url, EventSink* events,
                                               const RegisterInstaller& register_installer);

// Whether the file begins with the ELF magic.
bool starts_with_elf_magic(const std::filesystem::path& path);

}  // namespace vmr::app::updates
