#pragma once
// Installers of the program found on removable drives (or chosen in a
// dialog). An inspection reads metadata only and judges a file by the
// version in its name; a scan verifies each candidate's signature and judges
// it by the version its signature states, so that only signed installers,
// under their signed names, are offered and registered.
//
// A drive is anyone's: the scan reads only regular files on the drive's own
// mount (a link is followed only to such a file), hashes none larger than an
// installer may be, and ends within a deadline; whatever it passes over is
// noted with the reason.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update_endpoints.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app::updates {

struct OfflineUpdateCandidate {
  std::filesystem::path path;
  std::string file_path;  // as answered
  std::string file_name;
  std::uint64_t file_size = 0;
  std::optional<std::string> version;
  bool is_newer = false;
  bool is_current = false;
  bool is_recommended = false;
  std::optional<std::string> drive_letter;
  bool signature_present = false;
  // Known only after a scan read the file; an inspection leaves it out.
  std::optional<bool> signature_verified;
  std::string status;
  // Set by judge_offline_candidate once the signature is known; written only
  // then. `verdict` names the case ("newer", "current", "older", "noVersion",
  // "badSignature", "refused"), `refusal` the host's reason when it is not
  // offered.
  std::string verdict;
  std::string refusal;
  std::optional<bool> installable;
};

// Whether the candidate is offered as an install: only a verified installer of
// a version newer than the running one; the reason otherwise, the signature
// first. A signature not checked counts as not verified.
void judge_offline_candidate(OfflineUpdateCandidate& candidate);

// The version in an installer's name, the extension and platform tokens
// removed first; none when the name holds none.
std::optional<std::string> installer_name_version(const std::string& file_name);

// A regular file whose name is an installer of the program, judged against
// the running version; none otherwise. Reads metadata only.
std::optional<OfflineUpdateCandidate> inspect_offline_installer(
    const std::filesystem::path& path, const std::string& current_version);

// Versioned candidates newest first, then unversioned ones, each group in
// the order given.
void sort_update_candidates(std::vector<OfflineUpdateCandidate>& candidates);

// What a candidate refused by a scan says instead of its version's status.
inline constexpr std::string_view kScanTimeOutText = "זמן הסריקה תם לפני שנבדקה חתימת הקובץ";

struct ScanLimits {
  // The largest file hashed: the download's cap, the largest installer a
  // release may have.
  std::uint64_t max_file_bytes = kMaxInstallerBytes;
  // The candidates kept; later ones are passed over (a drive of a thousand
  // installers is no release's).
  std::size_t max_candidates = 1000;
  // The whole scan, listings and hashing together.
  std::chrono::milliseconds deadline{60'000};
  Clock clock = [] { return std::chrono::steady_clock::now(); };
};

struct SkippedEntry {
  std::filesystem::path path;
  std::string reason;
};

struct OfflineScan {
  std::vector<OfflineUpdateCandidate> candidates;
  // Entries named as installers that were passed over, and why; folders and
  // drives that could not be read.
  std::vector<SkippedEntry> skipped;
  bool timed_out = false;
};

// Each root's files, and those of its first-level folders with a telling
// name, inspected once; candidates verified with the key and judged by their
// signed versions (one that does not verify is listed, never newer nor
// recommended, its status the reason); sorted; the first newer one
// recommended.
OfflineScan scan_offline_drives(const std::vector<std::filesystem::path>& roots,
                                const std::string& current_version, const ReleaseKey& key,
                                const ScanLimits& limits = {});
std::vector<OfflineUpdateCandidate> scan_offline_installers(
    const std::vector<std::filesystem::path>& roots, const std::string& current_version,
    const ReleaseKey& key);

// The candidate's answer record: its keys in its table's order, the absent
// optional members and the verdict's empty ones left out.
const json::RecordDescriptor<OfflineUpdateCandidate>& offline_update_candidate_descriptor();
using OfflineUpdateCandidateReader =
    json::RecordOf<OfflineUpdateCandidate, &offline_update_candidate_descriptor>;

std::string write_offline_update_candidate(const OfflineUpdateCandidate& candidate);
std::string write_offline_update_candidates(const std::vector<OfflineUpdateCandidate>& list);

}  // namespace vmr::app::updates
