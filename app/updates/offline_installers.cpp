#include "offline_installers.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include "release_check.hpp"
#include "version.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app::updates {

namespace fs = std::filesystem;

namespace {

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
  static const NamePatterns patterns{
      compile(R"(\.(exe|msi|appimage|dmg|zip|deb)$)"),
      compile(R"([-_](setup|installer|offline|x64|ia32|arm64|win|mac|linux|x86_64|amd64|aarch64)\b)"),
      compile(R"(v?(\d+\.\d+\.\d+(?:-[a-z0-9.]+)?))"),
  };
  return patterns;
}

icu::UnicodeString replace(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                           bool all) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(text, status));
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = all ? m->replaceAll(icu::UnicodeString(), status)
                               : m->replaceFirst(icu::UnicodeString(), status);
  return U_FAILURE(status) ? text : out;
}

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

// A folder's entries in byte order of their names, so a scan is repeatable.
std::vector<fs::path> sorted_entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  std::ranges::sort(entries);
  return entries;
}

}  // namespace

std::optional<std::string> installer_name_version(const std::string& file_name) {
  const NamePatterns& p = name_patterns();
  if (!p.extension || !p.platform || !p.version) return std::nullopt;
  icu::UnicodeString text = replace(*p.extension, icu::UnicodeString::fromUTF8(file_name), false);
  for (int pass = 0; pass < 4; ++pass) {
    icu::UnicodeString next = replace(*p.platform, text, true);
    if (next == text) break;
    text = next;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(p.version->matcher(text, status));
  if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return std::nullopt;
  std::string version;
  m->group(1, status).toUTF8String(version);
  if (U_FAILURE(status)) return std::nullopt;
  return version;
}

std::optional<OfflineUpdateCandidate> inspect_offline_installer(const fs::path& path,
                                                                const std::string& current) {
  // The name decides first: most files on a drive are not installers and
  // need no stat.
  const std::string lower = ascii_lower(path.filename().string());
  if (!(is_program_installer_name(lower) || is_package_installer_name(lower)) ||
      !has_name_word(lower))
    return std::nullopt;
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
  c.version = installer_name_version(c.file_name);
  c.status = kNoVersionText;
  if (c.version) {
    const int order = compare_versions(*c.version, current);
    c.is_newer = order == 1;
    c.is_current = order == 0;
    c.status = c.is_newer    ? std::string(kNewerText) + *c.version + ")"
               : c.is_current ? std::string(kCurrentText)
                              : std::string(kOlderText);
  }
  c.is_recommended = c.is_newer;
  if (c.file_path.size() >= 2 && c.file_path[1] == ':')
    c.drive_letter = ascii_upper(c.file_path.substr(0, 1));
  c.signature_present = is_regular(path.string() + ".sig");
  return c;
}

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

void sort_update_candidates(std::vector<OfflineUpdateCandidate>& candidates) {
  std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) {
    if (a.version && b.version) return compare_versions(*a.version, *b.version) == 1;
    return a.version.has_value() && !b.version.has_value();
  });
}

std::vector<OfflineUpdateCandidate> scan_offline_installers(const std::vector<fs::path>& roots,
                                                            const std::string& current,
                                                            const ReleaseKey& key) {
  std::vector<OfflineUpdateCandidate> found;
  std::set<std::string> inspected;
  const auto inspect = [&](const fs::path& file) {
    if (!inspected.insert(file.string()).second) return;
    if (auto c = inspect_offline_installer(file, current)) found.push_back(std::move(*c));
  };
  for (const fs::path& root : roots) {
    for (const fs::path& entry : sorted_entries(root)) {
      std::error_code ec;
      const auto status = fs::status(entry, ec);
      if (ec) continue;
      if (fs::is_regular_file(status)) {
        inspect(entry);
      } else if (fs::is_directory(status) && has_folder_word(ascii_lower(entry.filename().string()))) {
        for (const fs::path& file : sorted_entries(entry)) inspect(file);
      }
    }
  }
  for (auto& c : found) {
    c.signature_verified = c.signature_present && verify_installer(c.path, key).has_value();
    judge_offline_candidate(c);
  }
  sort_update_candidates(found);
  bool recommended = false;
  for (auto& c : found) {
    c.is_recommended = !recommended && c.is_newer && c.signature_verified.value_or(false);
    recommended = recommended || c.is_recommended;
  }
  return found;
}

namespace {

void write_candidate(json::Writer& w, const OfflineUpdateCandidate& c) {
  w.begin_object();
  w.key("filePath");
  w.string_value(c.file_path);
  w.key("fileName");
  w.string_value(c.file_name);
  w.key("fileSize");
  w.uint_value(c.file_size);
  if (c.version) {
    w.key("version");
    w.string_value(*c.version);
  }
  w.key("isNewer");
  w.bool_value(c.is_newer);
  w.key("isCurrent");
  w.bool_value(c.is_current);
  w.key("isRecommended");
  w.bool_value(c.is_recommended);
  if (c.drive_letter) {
    w.key("driveLetter");
    w.string_value(*c.drive_letter);
  }
  w.key("signaturePresent");
  w.bool_value(c.signature_present);
  if (c.signature_verified) {
    w.key("signatureVerified");
    w.bool_value(*c.signature_verified);
  }
  w.key("statusDescriptionHebrew");
  w.string_value(c.status);
  if (!c.verdict.empty()) {
    w.key("verdict");
    w.string_value(c.verdict);
    w.key("installable");
    w.bool_value(c.installable);
    if (!c.refusal.empty()) {
      w.key("refusal");
      w.string_value(c.refusal);
    }
  }
  w.end_object();
}

}  // namespace

std::string write_offline_update_candidate(const OfflineUpdateCandidate& candidate) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  write_candidate(w, candidate);
  return out;
}

std::string write_offline_update_candidates(const std::vector<OfflineUpdateCandidate>& list) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_array();
  for (const auto& c : list) write_candidate(w, c);
  w.end_array();
  return out;
}

}  // namespace vmr::app::updates
