/*
 * Finds installers of the program on given drives, checks their signatures and decides which may
 * be offered. A scan has two stages: the walk collects candidates by name and metadata, then each
 * is checked against its signature file and, if genuine, judged again by the signed version. One
 * DriveWalk serves both stages, so listing and hashing share a deadline and note what they refuse
 * in the same list. The version flags must be settled before judge_offline_candidate reads them,
 * and sorting must precede the choice of the one recommended candidate.
 */
#include "offline_installers.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include "release_check.hpp"
#include "version.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/sequence_readers.hpp"

namespace vmr::app::updates {

namespace fs = std::filesystem;

namespace {

// Looked for anywhere inside a folder's lower-cased name, so "My Software 2" qualifies through
// "software". New Latin words must be given in lower case or they never match.
constexpr std::array<std::string_view, 11> kFolderWords{
    "velmora", "תוכנות", "הורדות", "עדכונים", "עימוד",    "ספרים",
    "ספרי",    "קודש",   "installers", "updates", "software"};

constexpr std::string_view kNoVersionText = "קובץ התקנה אופליין";
constexpr std::string_view kOlderText = "גרסה ישנה מהמותקנת";
constexpr std::string_view kCurrentText = "זהה לגרסה המותקנת";
constexpr std::string_view kNewerText = "גרסה חדשה זמינה (";

struct NamePatterns {
  std::unique_ptr<icu::RegexPattern> extension, platform, version;
};

// Gives null when ICU rejects the pattern, which installer_name_version checks before it uses any
// of them. The UWORD flag makes \b follow Unicode's word boundaries instead of ICU's simpler rule.
std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse{};
  std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE | UREGEX_UWORD, parse,
      status));
  if (U_FAILURE(status)) return nullptr;
  return p;
}

// Compiled once; a pattern is shared by the matchers of every thread.
const NamePatterns& name_patterns() {
  // The extension counts only at the end of the name. A platform token needs a dash or underscore
  // before it and a word boundary after it, so "-windows" is not cut down by "win". The version's
  // group 1 leaves out a leading "v" and may take in a suffix such as "-beta.1".
  static const NamePatterns patterns{
      compile(R"(\.(exe|msi|appimage|dmg|zip|deb)$)"),
      compile(R"([-_](setup|installer|offline|x64|ia32|arm64|win|mac|linux|x86_64|amd64|aarch64)\b)"),
      compile(R"(v?(\d+\.\d+\.\d+(?:-[a-z0-9.]+)?))"),
  };
  return patterns;
}

// Removes the first match or all of them. On an ICU failure the text comes back unchanged, so a
// caller loses only the clean-up, not the name.
icu::UnicodeString replace(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                           bool all) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(text, status));
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = all ? m->replaceAll(icu::UnicodeString(), status)
                               : m->replaceFirst(icu::UnicodeString(), status);
  return U_FAILURE(status) ? text : out;
}

// The error_code form keeps a missing or unreadable path from throwing; it simply counts as not
// regular.
bool is_regular(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool has_name_word(const std::string& lower) {
  return lower.find("velmora") != std::string::npos || lower.find("vmr") != std::string::npos;
}

bool has_folder_word(const std::string& lower) {
  return std::ranges::any_of(kFolderWords,
                             [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// The version's flags and status text; none read from a name is "no version".
void judge(OfflineUpdateCandidate& c, const std::string& current) {
  c.is_newer = c.is_current = false;
  c.status = kNoVersionText;
  if (c.version) {
    // compare_versions gives 1 when the first version is the newer and 0 when they are equal; any
    // other result is treated as older.
    const int order = compare_versions(*c.version, current);
    c.is_newer = order == 1;
    c.is_current = order == 0;
    c.status = c.is_newer    ? std::string(kNewerText) + *c.version + ")"
               : c.is_current ? std::string(kCurrentText)
                              : std::string(kOlderText);
  }
  c.is_recommended = c.is_newer;
}

// Expects a name already in lower case. Both parts are needed: "tool.deb" has the right ending but
// not the program's name, and "velmora.txt" the reverse.
bool has_installer_name(const std::string& lower) {
  return (is_program_installer_name(lower) || is_package_installer_name(lower)) &&
         has_name_word(lower);
}

// One scan's walk: the deadline, the drive being walked and what was
// passed over.
class DriveWalk {
 public:
  // The deadline starts running here, not at the first listing. The limits and the scan result are
  // held by reference, so both must outlive the walk.
  DriveWalk(const ScanLimits& limits, OfflineScan& out)
      : limits_(limits), out_(out), end_(limits.clock() + limits.deadline) {}

  // Running out of time is final: once timed_out is set the clock is not asked again, so every
  // later step of the scan sees the same answer. Reaching the deadline exactly already counts as
  // late.
  bool in_time() {
    if (!out_.timed_out && limits_.clock() >= end_) out_.timed_out = true;
    return !out_.timed_out;
  }
  void skip(const fs::path& path, std::string reason) {
    out_.skipped.push_back({path, std::move(reason)});
  }

  // A folder's entries in byte order of their names, so a scan is
  // repeatable; what was listed when time ran out.
  std::vector<fs::directory_entry> entries(const fs::path& folder) {
    std::vector<fs::directory_entry> list;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) skip(folder, "folder cannot be listed: " + ec.message());
    // The time is checked before each entry, so a huge folder cannot hold the scan past its
    // deadline by much. The error_code increment ends the loop on a read error and keeps the
    // entries already listed.
    for (fs::directory_iterator end; !ec && it != end && in_time(); it.increment(ec))
      list.push_back(*it);
    std::ranges::sort(list, {}, &fs::directory_entry::path);
    return list;
  }

  // The file an entry names when it is to be inspected: a regular file on
  // the drive's mount, directly or through a link.
  bool on_drive_file(const fs::directory_entry& entry, dev_t drive) {
    struct stat st {};
    // stat follows links, so the type and device below are those of the target. That is how a link
    // to a file on another mount is told apart from one that stays on the drive.
    if (::stat(entry.path().c_str(), &st) != 0) {
      skip(entry.path(), std::string("cannot be examined: ") + std::strerror(errno));
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      skip(entry.path(), "not a regular file");
      return false;
    }
    if (st.st_dev != drive) {
      skip(entry.path(), "a link off the drive");
      return false;
    }
    return true;
  }

  const ScanLimits& limits() const { return limits_; }

 private:
  const ScanLimits& limits_;
  OfflineScan& out_;
  std::chrono::steady_clock::time_point end_;
};

// The candidate's signature checked against what the file holds, read only
// while it is the regular file, on the drive, within the cap and the time
// that the walk found: the signed statement, or the refusal's text.
std::expected<InstallerStatement, std::string> verify_on_drive(
    const OfflineUpdateCandidate& c, dev_t drive, const ReleaseKey& key, DriveWalk& walk,
    std::optional<std::string>& signed_version) {
  // The signature's trusted comment is parsed first because it states the size and version the
  // file must have. Without a readable statement the installer itself is never opened.
  const auto signature = read_signature_file(c.path.string() + ".sig");
  const auto comment = signature ? signature_trusted_comment(*signature) : std::nullopt;
  const auto stated = comment ? parse_installer_statement(*comment) : std::nullopt;
  if (!stated) return std::unexpected(std::string(kBadSignatureText));
  const auto opened = base::open_regular_file(c.path);
  if (!opened) return std::unexpected(std::string(kInstallerMissingText));
  // From here the descriptor is examined, not the path, so the device, size and digest all belong
  // to the same open file even if the name is pointed elsewhere meanwhile.
  const int fd = *opened;
  struct stat st {};
  // This refusal stands unless a branch below replaces it. It therefore covers a size that differs
  // from the signed one, such as 101 bytes on disk against 100 signed, and a digest that ends with
  // kTooLargeText.
  std::expected<InstallerStatement, std::string> outcome =
      std::unexpected(std::string(kBadSignatureText));
  if (::fstat(fd, &st) != 0 || st.st_dev != drive) {
    // Swapped for something off the drive since the walk looked.
    outcome = std::unexpected(std::string(kInstallerMissingText));
  } else if (static_cast<std::uint64_t>(st.st_size) > walk.limits().max_file_bytes) {
    outcome = std::unexpected(std::string(kTooLargeText));
  } else if (static_cast<std::uint64_t>(st.st_size) == stated->size) {
    // A file of another size than the signed one is refused unread.
    auto digest = digest_descriptor(fd, std::min(stated->size, walk.limits().max_file_bytes),
                                    [&] { return walk.in_time(); });
    // Three results are kept apart: a digest goes on to the signature check, a stop caused by the
    // deadline is told as the scan's timeout, and other read errors pass on their own text.
    if (digest) {
      // The statement parsed earlier was only a claim used to refuse early; the key is applied
      // here, to the digest of what was really read.
      outcome = check_signed_installer(*signature, key, *digest, c.path.filename().string());
      // Genuine, under another name: the release it truly is is known.
      if (!outcome && outcome.error().starts_with(kSignedNameMismatchText))
        signed_version = stated->version;
    } else if (digest.error() == kHashingStoppedText) {
      outcome = std::unexpected(std::string(kScanTimeOutText));
    } else if (digest.error() != kTooLargeText) {
      outcome = std::unexpected(std::move(digest.error()));
    }
  }
  ::close(fd);
  // No branch between opening and closing returns early, so the descriptor is closed exactly once
  // on every outcome. A new early return would have to close it too.
  return outcome;
}

}  // namespace

// Tokens are removed first because the version's optional suffix would swallow them.
// "Velmora-Setup-1.4.2-x86_64.AppImage" becomes "Velmora-1.4.2" and gives "1.4.2"; with "-x64"
// left in place, "1.4.2-x64" would be read as one version.
std::optional<std::string> installer_name_version(const std::string& file_name) {
  const NamePatterns& p = name_patterns();
  if (!p.extension || !p.platform || !p.version) return std::nullopt;
  icu::UnicodeString text = replace(*p.extension, icu::UnicodeString::fromUTF8(file_name), false);
  // One removal can uncover another token. In "velmora-1.4.2-win_x64" the underscore denies "-win"
  // its word boundary, so the first pass takes "_x64" and the second "-win". The loop ends when a
  // pass changes nothing, or after four.
  for (int pass = 0; pass < 4; ++pass) {
    icu::UnicodeString next = replace(*p.platform, text, true);
    if (next == text) break;
    text = next;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(p.version->matcher(text, status));
  // The first match anywhere in the name wins, and it needs three numbers: "velmora-1.4" has no
  // version. A failed search is treated like a name without one.
  if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return std::nullopt;
  std::string version;
  m->group(1, status).toUTF8String(version);
  if (U_FAILURE(status)) return std::nullopt;
  return version;
}

// Every file system error means "no candidate" here, without a reason. A scan calls on_drive_file
// first, which does record why a file was passed over.
std::optional<OfflineUpdateCandidate> inspect_offline_installer(const fs::path& path,
                                                                const std::string& current) {
  // The name decides first: most files on a drive are not installers and
  // need no stat.
  if (!has_installer_name(ascii_lower(path.filename().string()))) return std::nullopt;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  OfflineUpdateCandidate c;
  c.path = path;
  c.file_name = path_text(path.filename());
  c.file_path = path_text(path);
  c.file_size = size;
  // Only a first guess from the name. A scan replaces it with the signed version once the
  // signature holds.
  c.version = installer_name_version(c.file_name);
  judge(c, current);
  // A path that begins like "d:" yields "D"; any path without a colon in second place leaves the
  // letter absent.
  if (c.file_path.size() >= 2 && c.file_path[1] == ':')
    c.drive_letter = ascii_upper(c.file_path.substr(0, 1));
  // The suffix is added to the whole name, so "velmora.deb" is paired with "velmora.deb.sig". This
  // tells only that the file exists; signature_verified stays unset.
  c.signature_present = is_regular(path.string() + ".sig");
  return c;
}

// Reads version, is_newer and is_current as they stand, so those must be final before the call.
// Verdict and refusal are rewritten on every call, and a newer version ends with an empty refusal.
void judge_offline_candidate(OfflineUpdateCandidate& c) {
  c.installable = false;
  c.refusal.clear();
  if (!c.signature_verified.value_or(false)) {
    c.verdict = "badSignature";
    c.refusal = kBadSignatureText;
  } else if (!c.version) {
    c.verdict = "noVersion";
    c.refusal = kNoVersionText;
  } else if (c.is_newer) {
    c.verdict = "newer";
    c.installable = true;
  } else {
    c.verdict = c.is_current ? "current" : "older";
    c.refusal = c.is_current ? kCurrentText : kOlderText;
  }
}

// Two candidates without a version compare as equal, as do equal versions, and the stable sort
// keeps their order. Given none, 1.2.0, 1.3.0, the result is 1.3.0, 1.2.0, none.
void sort_update_candidates(std::vector<OfflineUpdateCandidate>& candidates) {
  std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) {
    if (a.version && b.version) return compare_versions(*a.version, *b.version) == 1;
    return a.version.has_value() && !b.version.has_value();
  });
}

// All roots are listed before any file is hashed, so one large installer cannot use up the time
// needed to find the others. Candidates found before the deadline are still returned, marked as
// not verified.
OfflineScan scan_offline_drives(const std::vector<fs::path>& roots, const std::string& current,
                                const ReleaseKey& key, const ScanLimits& limits) {
  OfflineScan out;
  DriveWalk walk(limits, out);
  struct Found {
    OfflineUpdateCandidate candidate;
    dev_t drive;
  };
  std::vector<Found> found;
  // Paths already considered, needed when one root is a folder of another: with /media/a and
  // /media/a/updates both given, an installer in the second would otherwise be listed twice.
  std::set<std::string> inspected;
  // The name decides first: most files on a drive are not installers and
  // need no stat.
  const auto consider = [&](const fs::directory_entry& entry, dev_t drive) {
    if (!has_installer_name(ascii_lower(entry.path().filename().string()))) return;
    if (!inspected.insert(entry.path().string()).second) return;
    // Tested after the name and the duplicate check, so only real surplus installers are noted as
    // skipped, and before any stat, so they cost little.
    if (found.size() >= limits.max_candidates) return walk.skip(entry.path(), "too many installers");
    if (!walk.on_drive_file(entry, drive)) return;
    if (auto c = inspect_offline_installer(entry.path(), current))
      found.push_back({std::move(*c), drive});
  };
  for (const fs::path& root : roots) {
    // The root's device number stands for the drive; each file found below must match it, both now
    // and again when it is opened for hashing.
    struct stat root_st {};
    if (!walk.in_time()) break;
    if (::stat(root.c_str(), &root_st) != 0 || !S_ISDIR(root_st.st_mode)) {
      walk.skip(root, "drive cannot be examined");
      continue;
    }
    for (const fs::directory_entry& entry : walk.entries(root)) {
      if (!walk.in_time()) break;
      std::error_code ec;
      // symlink_status describes the link itself. A link to a folder is thus not a directory here
      // and goes to consider, where on_drive_file refuses it if its name passes.
      const auto own = entry.symlink_status(ec);
      if (ec) continue;
      // A folder is entered only as itself: a link to a folder could lead
      // anywhere, the drive's own root included.
      if (fs::is_directory(own)) {
        if (!has_folder_word(ascii_lower(entry.path().filename().string()))) continue;
        // The walk goes one level down and no further. A folder met inside this one is handed to
        // consider like a file and, if named like an installer, is noted as not regular.
        for (const fs::directory_entry& file : walk.entries(entry.path())) {
          if (!walk.in_time()) break;
          consider(file, root_st.st_dev);
        }
      } else {
        consider(entry, root_st.st_dev);
      }
    }
  }
  for (Found& f : found) {
    OfflineUpdateCandidate& c = f.candidate;
    std::optional<std::string> signed_version;
    // Once time is up no further file is opened; each remaining candidate gets the timeout as its
    // reason and still appears in the result.
    auto verified = !walk.in_time()
                        ? std::unexpected(std::string(kScanTimeOutText))
                        : verify_on_drive(c, f.drive, key, walk, signed_version);
    c.signature_verified = verified.has_value();
    if (verified) {
      // Judged by what the release signed, not by what the name says.
      c.version = verified->version;
      judge(c, current);
    } else {
      // Never offered; a renamed release shows the version it truly is.
      if (signed_version) c.version = signed_version;
      c.is_newer = c.is_current = c.is_recommended = false;
      c.status = std::move(verified.error());
      walk.skip(c.path, c.status);
    }
    // Must follow the flags set above. For a candidate that failed it gives "badSignature", which
    // the next step turns into "refused" when the reason is more specific, such as a timeout or a
    // file over the size cap.
    judge_offline_candidate(c);
    // The signature road's own reason, where it is more than a bad signature.
    if (!verified && c.status != kBadSignatureText) {
      c.verdict = "refused";
      c.refusal = c.status;
    }
    out.candidates.push_back(std::move(c));
  }
  sort_update_candidates(out.candidates);
  bool recommended = false;
  for (auto& c : out.candidates) {
    // The list is newest first, so the first verified newer candidate is the newest. With 1.4.0
    // running and 1.6.0 and 1.5.0 found, both are newer but only 1.6.0 stays recommended; the mark
    // judge gave 1.5.0 is cleared.
    c.is_recommended = !recommended && c.is_newer && c.signature_verified.value_or(false);
    recommended = recommended || c.is_recommended;
  }
  return out;
}

// Uses the default limits and drops the skipped entries and the timeout flag. A caller that must
// explain a short list needs scan_offline_drives.
std::vector<OfflineUpdateCandidate> scan_offline_installers(const std::vector<fs::path>& roots,
                                                            const std::string& current,
                                                            const ReleaseKey& key) {
  return scan_offline_drives(roots, current, key).candidates;
}

const json::RecordDescriptor<OfflineUpdateCandidate>& offline_update_candidate_descriptor() {
  using R = OfflineUpdateCandidate;
  // Built on the first call and shared afterwards, so the returned reference stays valid. The key
  // strings are what readers of the answer see, and renaming a member of the struct does not
  // change them.
  static const json::RecordDescriptor<R> d(
      "struct OfflineUpdateCandidate",
      {
          json::required<&R::file_path>("filePath"),
          json::required<&R::file_name>("fileName"),
          json::required<&R::file_size, json::U64>("fileSize"),
          json::optional<&R::version>("version").omit_when_absent(),
          json::required<&R::is_newer>("isNewer"),
          json::required<&R::is_current>("isCurrent"),
          json::required<&R::is_recommended>("isRecommended"),
          json::optional<&R::drive_letter>("driveLetter").omit_when_absent(),
          json::required<&R::signature_present>("signaturePresent"),
          json::optional<&R::signature_verified>("signatureVerified").omit_when_absent(),
          json::required<&R::status>("statusDescriptionHebrew"),
          // The verdict's members, once judge_offline_candidate has judged it.
          json::defaulted<&R::verdict>("verdict").omit_when_empty(),
          json::optional<&R::installable>("installable").omit_when_absent(),
          json::defaulted<&R::refusal>("refusal").omit_when_empty(),
      });
  return d;
}

std::string write_offline_update_candidate(const OfflineUpdateCandidate& candidate) {
  return answer_record_or<OfflineUpdateCandidateReader>(candidate, "{}");
}

std::string write_offline_update_candidates(const std::vector<OfflineUpdateCandidate>& list) {
  return answer_record_or<json::List<OfflineUpdateCandidateReader>>(list, "[]");
}

}  // namespace vmr::app::updates
