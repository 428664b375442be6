#include "update_commands.hpp"

#include <fmt/format.h>

#include <functional>
#include <optional>

#include "installer_download.hpp"
#include "installer_launch.hpp"
#include "installer_signature.hpp"
#include "offline_installers.hpp"
#include "release_check.hpp"
#include "removable_roots.hpp"
#include "version.hpp"
#include "vmr/app/app_context.hpp"
#include "vmr/app/main_thread_wait.hpp"
#include "vmr/app/release_info.hpp"
#include "vmr/base/log.hpp"

namespace vmr::app {

namespace fs = std::filesystem;

const updates::UpdateEndpoints& production_update_endpoints() {
  static const updates::UpdateEndpoints endpoints = [] {
    updates::UpdateEndpoints e;
    e.current_version = std::string(program_version());
    e.user_agent = std::string(kProductName) + "/" + e.current_version;
    e.feed_url = "https://" + std::string(release::kApiHost) + "/repos/" +
                 std::string(release::kOwner) + "/" + std::string(release::kName) +
                 "/releases/latest";
    e.release_page_url = release::repo_url() + "/releases";
    // A constant of our own: a key that does not read is a build fault.
    const auto key = updates::parse_release_key(release::kReleasePublicKey);
    if (!key) std::abort();
    e.key = *key;
    return e;
  }();
  return endpoints;
}

namespace {

// Registers the installers under the policy's lock; a poisoned lock skips
// the registration silently.
void register_installers(AppState& state, const std::vector<fs::path>& paths) {
  auto policy = state.path_policy.lock();
  if (!policy) return;
  for (const fs::path& p : paths) register_update_file(**policy, p);
}

// What a scan passed over, a line each for the first few, so that a
// drive of thousands of odd entries writes a short note.
void log_skipped_entries(const updates::OfflineScan& scan) {
  constexpr std::size_t kMostLines = 20;
  const std::size_t shown = std::min(scan.skipped.size(), kMostLines);
  for (std::size_t i = 0; i < shown; ++i)
    log::write(log::Level::Info, "vmr_updates",
               fmt::format("offline scan skipped {:?}: {}", path_text(scan.skipped[i].path),
                           scan.skipped[i].reason));
  if (scan.skipped.size() > shown)
    log::write(log::Level::Info, "vmr_updates",
               fmt::format("offline scan skipped {} more entries", scan.skipped.size() - shown));
  if (scan.timed_out) log::write(log::Level::Info, "vmr_updates", "offline scan ran out of time");
}

// The desktop's opener, asked on the window's thread by a command that runs
// on the runtime's worker; the worker waits for its answer.
class OpenerOnMainThread final : public Opener {
 public:
  OpenerOnMainThread(Opener& opener, MainThreadPoster& main_thread)
      : opener_(opener), main_thread_(main_thread) {}
  Status open_url(std::string_view url) override {
    return ask([this, url = std::string(url)] { return opener_.open_url(url); });
  }
  Status open_folder(const fs::path& folder) override {
    return ask([this, folder] { return opener_.open_folder(folder); });
  }

 private:
  Status ask(std::function<Status()> open) {
    auto answer = post_and_wait<Status>(
        main_thread_, [open = std::move(open)](std::function<void(Status)> fulfil) {
          fulfil(open());
        });
    if (!answer) return std::unexpected(std::string("the window closed before the file opened"));
    return std::move(*answer);
  }
  Opener& opener_;
  MainThreadPoster& main_thread_;
};

}  // namespace

void check_for_updates(Shell&, CommandCall& call, const updates::UpdateEndpoints& e) {
  call.reply.resolve(updates::write_update_check_result(updates::fetch_latest_release(e)));
}

void download_update(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e) {
  auto url = required_arg<json::String>(call, required_key("vmr_download_update", "downloadUrl"));
  if (!url) return call.reply.reject(url.error());
  AppState& state = *shell.state;
  const auto result = updates::download_update_installer(
      e, state.data_dir, *url, shell.events,
      [&state](const fs::path& installer) { register_installers(state, {installer}); });
  call.reply.resolve(updates::write_download_result(result));
}

void scan_usb_updates(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e,
                      const std::vector<fs::path>& roots) {
  // On the runtime's worker: the walk and the hashing hold no window.
  const auto scan = updates::scan_offline_drives(roots, e.current_version, e.key);
  log_skipped_entries(scan);
  std::vector<fs::path> verified;
  for (const auto& c : scan.candidates)
    if (c.signature_verified.value_or(false)) verified.push_back(c.path);
  register_installers(*shell.state, verified);
  call.reply.resolve(updates::write_offline_update_candidates(scan.candidates));
}

void inspect_offline_update(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e) {
  auto file =
      required_arg<json::String>(call, required_key("vmr_inspect_offline_update", "filePath"));
  if (!file) return call.reply.reject(file.error());
  std::expected<fs::path, std::string> checked;
  {
    auto policy = shell.state->path_policy.lock();
    if (!policy) return call.reply.reject(policy.error());
    checked = check_update_path(**policy, *file);
  }
  if (!checked) return call.reply.reject(checked.error());
  // On the runtime's worker, as the file is hashed here, up to the size cap.
  auto candidate = updates::inspect_offline_installer(*checked, e.current_version);
  if (!candidate) return call.reply.resolve(answer_null());
  // The same verdict as a drive's scan gives, so the page can say why before an install.
  // Judged, as there, by the version the release signed.
  std::expected<updates::InstallerStatement, std::string> verified =
      std::unexpected(std::string(updates::kBadSignatureText));
  if (candidate->signature_present)
    verified = updates::verify_installer(candidate->path, e.key, e.size_cap);
  candidate->signature_verified = verified.has_value();
  if (verified) {
    candidate->version = verified->version;
    const int order = updates::compare_versions(verified->version, e.current_version);
    candidate->is_newer = order == 1;
    candidate->is_current = order == 0;
  } else {
    candidate->is_newer = candidate->is_current = candidate->is_recommended = false;
    candidate->status = verified.error();
  }
  updates::judge_offline_candidate(*candidate);
  if (!verified && verified.error() != updates::kBadSignatureText) {
    candidate->verdict = "refused";
    candidate->refusal = verified.error();
  }
  call.reply.resolve(updates::write_offline_update_candidate(*candidate));
}

void apply_update(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e) {
  auto file = required_arg<json::String>(call, required_key("vmr_apply_update", "filePath"));
  if (!file) return call.reply.reject(file.error());
  auto silent = optional_arg<json::Bool>(call, optional_key("vmr_apply_update", "silent"));
  if (!silent) return call.reply.reject(silent.error());
  // On the runtime's worker: the installer is hashed (and copied) here, up to
  // the size cap, while the window goes on; only the opener runs on its thread.
  std::optional<OpenerOnMainThread> opener;
  if (shell.opener && shell.main_thread) opener.emplace(*shell.opener, *shell.main_thread);
  auto result = updates::apply_update(*shell.state, e, opener ? &*opener : shell.opener, *file,
                                      silent->value_or(false));
  if (!result) return call.reply.reject(result.error());
  call.reply.resolve(updates::write_launch_result(*result));
}

void open_release_url(Shell& shell, CommandCall& call, const updates::UpdateEndpoints& e) {
  auto url = optional_arg<json::String>(call, optional_key("vmr_open_release_url", "url"));
  if (!url) return call.reply.reject(url.error());
  if (!shell.opener) return call.reply.reject("no opener");
  const auto opened = shell.opener->open_url(updates::release_url_to_open(*url, e));
  if (!opened) return call.reply.reject(opened.error());
  call.reply.resolve(answer_null());
}

void add_update_commands(CommandHandlers& h) {
  h.set("vmr_check_for_updates", [](Shell& shell, CommandCall& call) {
    check_for_updates(shell, call, production_update_endpoints());
  });
  h.set("vmr_download_update", [](Shell& shell, CommandCall& call) {
    download_update(shell, call, production_update_endpoints());
  });
  h.set("vmr_scan_usb_updates", [](Shell& shell, CommandCall& call) {
    scan_usb_updates(shell, call, production_update_endpoints(), updates::removable_roots());
  });
  h.set("vmr_inspect_offline_update", [](Shell& shell, CommandCall& call) {
    inspect_offline_update(shell, call, production_update_endpoints());
  });
  h.set("vmr_apply_update", [](Shell& shell, CommandCall& call) {
    apply_update(shell, call, production_update_endpoints());
  });
  h.set("vmr_open_release_url", [](Shell& shell, CommandCall& call) {
    open_release_url(shell, call, production_update_endpoints());
  });
}

}  // namespace vmr::app
