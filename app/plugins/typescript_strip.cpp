#include "vmr/app/typescript_strip.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace vmr::app {

namespace {

// What stands in for a match.
enum class Replacement : std::uint8_t {
  kNothing,
  kGroupThenFunction,  // group 1 followed by "function "
  kGroupThenLastChar,  // group 1 followed by the match's last character
  kParenThenGroup,     // ")" followed by group 1
};

struct Rewrite {
  const char* pattern;
  std::uint32_t flags;
  Replacement replacement;
};

// UREGEX_UNIX_LINES: only a line feed ends a line for "^" and "$".
constexpr std::uint32_t kLines = UREGEX_MULTILINE | UREGEX_UNIX_LINES;

constexpr std::array<Rewrite, 7> kRewrites = {{
    {R"(^\s*import\s+type\s+[^;]+;\s*$)", kLines, Replacement::kNothing},
    {R"(^\s*(?:export\s+)?type\s+[A-Za-z_$][\w$]*\s*(?:<[^>]*>)?\s*=\s*[^;]+;\s*$)", kLines,
     Replacement::kNothing},
    {R"((?:export\s+)?interface\s+[A-Za-z_$][\w$]*(?:\s*<[^>]*>)?(?:\s+extends\s+[^{]+)?\s*\{[^{}]*\})",
     UREGEX_DOTALL | UREGEX_UNIX_LINES, Replacement::kNothing},
    {R"(^\s*export\s+(async\s+)?function\s+)", kLines, Replacement::kGroupThenFunction},
    // Parameter annotations: ([A-Za-z_$][\w$]*)\s*\??:\s*[A-Za-z_$][\w$.<>|\[\]\s]*(?:[,)])
    // written so that it finds the same matches with far less work. Giving
    // back characters never helps it (what follows each run cannot begin
    // inside it), so the runs are possessive; and a start just after an
    // ASCII letter, "_" or "$" fails whenever the start before it failed,
    // since both reach the same name's end, so those starts are skipped.
    {R"((?<![A-Za-z_$])([A-Za-z_$][\w$]*+)\s*+\??:\s*+[A-Za-z_$][\w$.<>|\[\]\s]*+[,)])",
     UREGEX_UNIX_LINES, Replacement::kGroupThenLastChar},
    {R"(\)\s*:\s*[A-Za-z_$][\w$.<>|\[\]]*(\s*(?:\{|=>)))", UREGEX_UNIX_LINES,
     Replacement::kParenThenGroup},
    {R"(\s+as\s+(?:const|[A-Za-z_$][\w$.<>|\[\]]*))", UREGEX_UNIX_LINES, Replacement::kNothing},
}};
constexpr std::size_t kParameterRewrite = 4;
constexpr int kParameterPasses = 4;

struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

UTextPtr open_utf8(std::string_view text, UErrorCode& status) {
  return UTextPtr(
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
}

// The patterns, compiled once; they are fixed, so a failure here is a fault
// of this file, reported like a failed run.
const std::array<std::unique_ptr<icu::RegexPattern>, kRewrites.size()>& compiled_rewrites() {
  static const auto patterns = [] {
    std::array<std::unique_ptr<icu::RegexPattern>, kRewrites.size()> out;
    for (std::size_t i = 0; i < kRewrites.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      UTextPtr text = open_utf8(kRewrites[i].pattern, status);
      UParseError where;
      if (U_SUCCESS(status))
        out[i].reset(icu::RegexPattern::compile(text.get(), kRewrites[i].flags, where, status));
      if (U_FAILURE(status)) out[i].reset();
    }
    return out;
  }();
  return patterns;
}

// Appends group `group` of the current match, nothing when it took no part.
void append_group(std::string& out, std::string_view text, icu::RegexMatcher& m, int group,
                  UErrorCode& status) {
  const std::int64_t start = m.start64(group, status);
  const std::int64_t end = m.end64(group, status);
  if (U_SUCCESS(status) && start >= 0 && end >= start)
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// Every non-overlapping match, leftmost first, replaced. ICU's time limit
// counts from the matcher's reset, so it bounds the whole run.
std::expected<std::string, std::string> rewrite_all(std::string_view text, std::size_t index,
                                                    std::int32_t time_limit) {
  const auto& pattern = compiled_rewrites()[index];
  if (!pattern) return std::unexpected(std::string(u_errorName(U_REGEX_INTERNAL_ERROR)));
  UErrorCode status = U_ZERO_ERROR;
  UTextPtr input = open_utf8(text, status);
  std::unique_ptr<icu::RegexMatcher> m;
  if (U_SUCCESS(status)) m.reset(pattern->matcher(status));
  if (U_SUCCESS(status)) m->reset(input.get());
  if (U_SUCCESS(status)) m->setTimeLimit(time_limit, status);
  if (U_FAILURE(status)) return std::unexpected(std::string(u_errorName(status)));

  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  while (m->find(status)) {
    // The UTF-8 text's native indices are byte offsets.
    const auto start = static_cast<std::size_t>(m->start64(status));
    const auto end = static_cast<std::size_t>(m->end64(status));
    if (U_FAILURE(status)) break;
    out.append(text.substr(copied, start - copied));
    switch (kRewrites[index].replacement) {
      case Replacement::kNothing:
        break;
      case Replacement::kGroupThenFunction:
        append_group(out, text, *m, 1, status);
        out += "function ";
        break;
      case Replacement::kGroupThenLastChar:
        append_group(out, text, *m, 1, status);
        out += text[end - 1];  // "," or ")", one byte
        break;
      case Replacement::kParenThenGroup:
        out += ')';
        append_group(out, text, *m, 1, status);
        break;
    }
    copied = end;
  }
  if (U_FAILURE(status)) return std::unexpected(std::string(u_errorName(status)));
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::int32_t strip_time_limit(std::size_t bytes) {
  const std::size_t limit = kStripTimeBase + bytes / 1024 * kStripTimePerKiB;
  return static_cast<std::int32_t>(std::min<std::size_t>(limit, INT32_MAX));
}

std::expected<std::string, std::string> strip_typescript(std::string_view text) {
  return strip_typescript(text, strip_time_limit(text.size()));
}

std::expected<std::string, std::string> strip_typescript(std::string_view text,
                                                         std::int32_t time_limit) {
  std::string current(text);
  for (std::size_t i = 0; i < kRewrites.size(); ++i) {
    // Matches do not overlap, so one pass of the parameter rewrite can leave
    // annotations that the next finds; it repeats until nothing changes, at
    // most a fixed number of times.
    const int passes = i == kParameterRewrite ? kParameterPasses : 1;
    for (int pass = 0; pass < passes; ++pass) {
      auto next = rewrite_all(current, i, time_limit);
      if (!next) return next;
      const bool settled = *next == current;
      current = std::move(*next);
      if (settled) break;
    }
  }
  return current;
}

}  // namespace vmr::app
