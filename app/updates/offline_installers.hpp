#pragma once
// Installers of the program found on removable drives (or chosen in a
// dialog): the version comes from the file name, and a scan verifies each
// candidate's signature so that only signed installers are offered and
// registered.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer_signature.hpp"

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
  // "badSignature"), `refusal` the host's reason when it is not offered.
  std::string verdict;
  std::string refusal;
  bool installable = false;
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

// Each root's files, and those of its first-level folders with a telling
// name, inspected once; candidates with a signature file verified with the
// key; sorted; the first newer verified one recommended.
std::vector<OfflineUpdateCandidate> scan_offline_installers(
    const std::vector<std::filesystem::path>& roots, const std::string& current_version,
    const ReleaseKey& key);

std::string write_offline_update_candidate(const OfflineUpdateCandidate& candidate);
std::string write_offline_update_candidates(const std::vector<OfflineUpdateCandidate>& list);

}  // namespace vmr::app::updates
