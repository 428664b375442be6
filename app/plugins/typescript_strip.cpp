#include "vmr/app/typescript_strip.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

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

// The patterns, compiled once; they are fixed, so a failure here is a fault
// of this file, reported like a failed run.
const std::array<std::unique_ptr<icu::RegexPattern>, kRewrites.size()>& compiled_rewrites() {
  static const auto patterns = [] {
    std::array<std::unique_ptr<icu::RegexPattern>, kRewrites.size()> out;
    for (std::size_t i = 0; i < kRewrites.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError where;
      out[i].reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kRewrites[i].pattern),
                                              kRewrites[i].flags, where, status));
      if (U_FAILURE(status)) out[i].reset();
    }
    return out;
  }();
  return patterns;
}

// Appends group `group` of the current match, nothing when it took no part.
void append_group(icu::UnicodeString& out, const icu::UnicodeString& text, icu::RegexMatcher& m,
                  int group, UErrorCode& status) {
  const std::int32_t start = m.start(group, status);
  const std::int32_t end = m.end(group, status);
  if (U_SUCCESS(status) && start >= 0 && end >= start) out.append(text, start, end - start);
}

// Every non-overlapping match, leftmost first, replaced. ICU's time limit
// counts from the matcher's reset, so it bounds the whole run.
std::expected<icu::UnicodeString, std::string> rewrite_all(const icu::UnicodeString& text,
                                                           std::size_t index,
                                                           std::int32_t time_limit) {
  const auto& pattern = compiled_rewrites()[index];
  if (!pattern) return std::unexpected(std::string(u_errorName(U_REGEX_INTERNAL_ERROR)));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
  if (U_SUCCESS(status)) m->setTimeLimit(time_limit, status);
  if (U_FAILURE(status)) return std::unexpected(std::string(u_errorName(status)));

  icu::UnicodeString out;
  std::int32_t copied = 0;
  while (m->find(status)) {
    const std::int32_t start = m->start(status);
    const std::int32_t end = m->end(status);
    if (U_FAILURE(status)) break;
    out.append(text, copied, start - copied);
    switch (kRewrites[index].replacement) {
      case Replacement::kNothing:
        break;
      case Replacement::kGroupThenFunction:
        append_group(out, text, *m, 1, status);
        out.append(u"function ");
        break;
      case Replacement::kGroupThenLastChar:
        append_group(out, text, *m, 1, status);
        out.append(text.charAt(end - 1));  // "," or ")", one unit
        break;
      case Replacement::kParenThenGroup:
        out.append(u')');
        append_group(out, text, *m, 1, status);
        break;
    }
    copied = end;
  }
  if (U_FAILURE(status)) return std::unexpected(std::string(u_errorName(status)));
  out.append(text, copied, text.length() - copied);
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
  // The rewrites run over UTF-16: ICU matches it about twice as fast as
  // UTF-8 text, and valid UTF-8 converts there and back unchanged.
  icu::UnicodeString current = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  for (std::size_t i = 0; i < kRewrites.size(); ++i) {
    // Matches do not overlap, so one pass of the parameter rewrite can leave
    // annotations that the next finds; it repeats until nothing changes, at
    // most a fixed number of times.
    const int passes = i == kParameterRewrite ? kParameterPasses : 1;
    for (int pass = 0; pass < passes; ++pass) {
      auto next = rewrite_all(current, i, time_limit);
      if (!next) return std::unexpected(std::move(next.error()));
      const bool settled = *next == current;
      current = std::move(*next);
      if (settled) break;
    }
  }
  std::string out;
  current.toUTF8String(out);
  return out;
}

}  // namespace vmr::app
