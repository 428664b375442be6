#pragma once
// Starting an installer, and opening the release page. Whatever was
// registered or chosen, only bytes that the release key signed are started:
// an installer in the updates folder is verified in place, any other is
// first copied there and the copy is verified and started.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "update_endpoints.hpp"
#include "vmr/app/app_state.hpp"
#include "vmr/app/platform.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app::updates {

// The refusal of a signed installer of a release older than the running
// one, so that a past release cannot be passed off as an update; the signed
// version follows.
inline constexpr std::string_view kOlderInstallerText =
    "קובץ ההתקנה הוא של גרסה ישנה מהמותקנת: ";

// Nothing, or kOlderInstallerText and the version for a statement older
// than the running version (the same version may be installed again).
std::expected<void, std::string> refuse_rollback(const InstallerStatement& statement,
                                                 const UpdateEndpoints& endpoints);

struct LaunchResult {
  bool success = false;
  std::string error;
};
// The answer's two records: {success} when the installer started, with the
// failure's text otherwise.
const json::RecordDescriptor<LaunchResult>& launched_installer_descriptor();
const json::RecordDescriptor<LaunchResult>& failed_launch_descriptor();
using LaunchedInstallerReader = json::RecordOf<LaunchResult, &launched_installer_descriptor>;
using FailedLaunchReader = json::RecordOf<LaunchResult, &failed_launch_descriptor>;
std::string write_launch_result(const LaunchResult& result);

// vmr_apply_update: the installer's answer, or the invoke's rejection text
// (a path neither registered nor a chosen installer, a poisoned lock). It
// reads and hashes the installer, so it runs on the runtime's worker.
std::expected<LaunchResult, std::string> apply_update(AppState& state,
                                                      const UpdateEndpoints& endpoints,
                                                      Opener* opener, std::string_view file_path,
                                                      bool silent);

// The file under the updates folder that `installer` is started as: a copy
// made through a fresh temporary file and hashed on the way, kept only when
// the signature beside the original verifies. A file of another size than
// the signature states is refused before a byte is copied. The copy, or the
// refusal.
std::expected<std::filesystem::path, std::string> copy_verified_installer(
    const std::filesystem::path& installer, const std::filesystem::path& updates_folder,
    const UpdateEndpoints& endpoints);

// The program started in a session of its own, not waited for; its end is
// reaped by the main loop. Nothing, or the system's text.
std::expected<void, std::string> start_installer(const std::filesystem::path& program,
                                                 bool silent);

// vmr_open_release_url: the address to open for the page's `url`.
std::string release_url_to_open(const std::optional<std::string>& url,
                                const UpdateEndpoints& endpoints);

}  // namespace vmr::app::updates
