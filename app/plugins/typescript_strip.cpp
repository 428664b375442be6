#include "vmr/app/typescript_strip.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include <fmt/format.h>

namespace vmr::app {

namespace {

// What stands in for a match.
enum class Replacement : std::uint8_t {
  kNothing,
  kGroupThenFunction,  // group 1 followed by "function "
  kParenThenGroup,     // ")" followed by group 1
  kParameterScan,      // no pattern: parameter_rewrite below
  kCastScan,           // no pattern: cast_rewrite below
};

struct Rewrite {
  const char* pattern;
  std::uint32_t flags;
  Replacement replacement;
  const char* what;  // named in a failure
};

// UREGEX_UNIX_LINES: only a line feed ends a line for "^" and "$".
constexpr std::uint32_t kLines = UREGEX_MULTILINE | UREGEX_UNIX_LINES;

// White space is written "[\s]", never "\s": ICU's matcher loops over a
// bracketed set keeping one state, but keeps a state per character for the
// bare class (and for a possessive loop), so a line starting with a million
// spaces overflowed its stack.
constexpr std::array<Rewrite, 7> kRewrites = {{
    {R"(^[\s]*import[\s]+type[\s]+[^;]+;[\s]*$)", kLines, Replacement::kNothing,
     "type-only imports"},
    {R"(^[\s]*(?:export[\s]+)?type[\s]+[A-Za-z_$][\w$]*[\s]*(?:<[^>]*>)?[\s]*=[\s]*[^;]+;[\s]*$)",
     kLines, Replacement::kNothing, "type aliases"},
    {R"((?:export[\s]+)?interface[\s]+[A-Za-z_$][\w$]*(?:[\s]*<[^>]*>)?(?:[\s]+extends[\s]+[^{]+)?[\s]*\{[^{}]*\})",
     UREGEX_DOTALL | UREGEX_UNIX_LINES, Replacement::kNothing, "interfaces"},
    {R"(^[\s]*export[\s]+(async[\s]+)?function[\s]+)", kLines, Replacement::kGroupThenFunction,
     "exported functions"},
    // Parameter annotations, by the hand-written scanner below.
    {nullptr, 0, Replacement::kParameterScan, "parameter annotations"},
    {R"(\)[\s]*:[\s]*[A-Za-z_$][\w$.<>|\[\]]*([\s]*(?:\{|=>)))", UREGEX_UNIX_LINES,
     Replacement::kParenThenGroup, "return annotations"},
    // "as" casts, by the scanner below: ICU's matcher keeps a backtracking
    // state per character of a white-space run and overflows its stack on
    // a long one.
    {nullptr, 0, Replacement::kCastScan, "\"as\" casts"},
}};
constexpr std::size_t kParameterRewrite = 4;
constexpr int kParameterPasses = 4;

// The patterns, compiled once; they are fixed, so a failure here is a fault
// of this file, reported like a failed run.
const std::array<std::unique_ptr<icu::RegexPattern>, kRewrites.size()>& compiled_rewrites() {
  static const auto patterns = [] {
    std::array<std::unique_ptr<icu::RegexPattern>, kRewrites.size()> out;
    for (std::size_t i = 0; i < kRewrites.size(); ++i) {
      if (kRewrites[i].pattern == nullptr) continue;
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

// The stripping's own text for a rewrite that the match engine gave up.
std::string failure_text(std::size_t index, UErrorCode status) {
  const char* what = kRewrites[index].what;
  if (status == U_REGEX_TIME_OUT)
    return fmt::format("{}{} took too long ({})", kStripFailedText, what, u_errorName(status));
  if (status == U_REGEX_STACK_OVERFLOW)
    return fmt::format("{}{} met a run too long to match ({})", kStripFailedText, what,
                       u_errorName(status));
  return fmt::format("{}{} failed ({})", kStripFailedText, what, u_errorName(status));
}

// Every non-overlapping match, leftmost first, replaced. ICU's time limit
// counts from the matcher's reset, so it bounds the whole run.
std::expected<icu::UnicodeString, std::string> rewrite_all(const icu::UnicodeString& text,
                                                           std::size_t index,
                                                           std::int32_t time_limit) {
  const auto& pattern = compiled_rewrites()[index];
  if (!pattern) return std::unexpected(failure_text(index, U_REGEX_INTERNAL_ERROR));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
  if (U_SUCCESS(status)) m->setTimeLimit(time_limit, status);
  if (U_FAILURE(status)) return std::unexpected(failure_text(index, status));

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
      case Replacement::kParenThenGroup:
        out.append(u')');
        append_group(out, text, *m, 1, status);
        break;
      case Replacement::kParameterScan:
      case Replacement::kCastScan:
        break;
    }
    copied = end;
  }
  if (U_FAILURE(status)) return std::unexpected(failure_text(index, status));
  out.append(text, copied, text.length() - copied);
  return out;
}

// The parameter rewrite, without the regex engine: it was most of the cost
// of listing plugins. It finds exactly what
//   ([A-Za-z_$][\w$]*)\s*\??:\s*[A-Za-z_$][\w$.<>|\[\]\s]*(?:[,)])
// finds, leftmost first, and puts group 1 and the last character in place
// of each match. \w and \s are the regex engine's Unicode classes. No run
// ever gives back characters (what follows it cannot begin inside it), so
// one forward scan decides each start; and a start inside a name that has
// already failed fails the same way (its name ends at the same place), so
// the scan goes on after that name. Each character is looked at a bounded
// number of times: the rewrite is linear and needs no time limit.

bool is_name_start(char16_t u) {
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u'$';
}

// The regex engine's \w: alphabetic, marks, decimal digits, connector
// punctuation, and the two zero-width joiners.
bool is_word(UChar32 c) {
  if (c < 0x80) return is_name_start(static_cast<char16_t>(c)) || (c >= '0' && c <= '9');
  if (c == 0x200c || c == 0x200d) return true;
  if ((U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0) return true;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0;
}

// The regex engine's \s: the White_Space property.
bool is_space(UChar32 c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0d);
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
}

// A type's characters in the annotations' patterns: \w and "$.<>|[]".
bool is_cast_char(UChar32 c) {
  switch (c) {
    case '$':
    case '.':
    case '<':
    case '>':
    case '|':
    case '[':
    case ']':
      return true;
    default:
      return is_word(c);
  }
}

// A parameter's type may also hold white space.
bool is_type_char(UChar32 c) {
  return is_cast_char(c) || is_space(c);
}

// The index after the run of characters from `at` that `in_run` accepts.
template <typename Pred>
std::int32_t skip_run(const char16_t* text, std::int32_t length, std::int32_t at, Pred in_run) {
  while (at < length) {
    std::int32_t next = at;
    UChar32 c;
    U16_NEXT(text, next, length, c);
    if (!in_run(c)) break;
    at = next;
  }
  return at;
}

icu::UnicodeString parameter_rewrite(const icu::UnicodeString& source) {
  const char16_t* text = source.getBuffer();
  const std::int32_t length = source.length();
  icu::UnicodeString out;
  std::int32_t copied = 0;
  std::int32_t at = 0;
  while (at < length) {
    if (!is_name_start(text[at])) {
      ++at;
      continue;
    }
    const std::int32_t start = at;
    const std::int32_t name_end =
        skip_run(text, length, at + 1, [](UChar32 c) { return c == '$' || is_word(c); });
    std::int32_t i = skip_run(text, length, name_end, is_space);
    if (i < length && text[i] == u'?') ++i;
    if (i < length && text[i] == u':') {
      i = skip_run(text, length, i + 1, is_space);
      if (i < length && is_name_start(text[i])) {
        i = skip_run(text, length, i + 1, is_type_char);
        if (i < length && (text[i] == u',' || text[i] == u')')) {
          out.append(source, copied, start - copied);
          out.append(source, start, name_end - start);
          out.append(text[i]);
          copied = at = i + 1;
          continue;
        }
      }
    }
    at = name_end;
  }
  out.append(source, copied, length - copied);
  return out;
}

// The cast rewrite, without the regex engine. It finds exactly what
//   \s+as\s+(?:const|[A-Za-z_$][\w$.<>|\[\]]*)
// finds, leftmost first, and removes each match. A white-space run is taken
// whole (what follows it, "a" or a name's first character, is no white
// space), so every start inside a run fails as its first character does and
// the scan goes on after the run; each character is looked at a bounded
// number of times.
icu::UnicodeString cast_rewrite(const icu::UnicodeString& source) {
  const char16_t* text = source.getBuffer();
  const std::int32_t length = source.length();
  const auto has = [&](std::int32_t at, std::u16string_view word) {
    return at + static_cast<std::int32_t>(word.size()) <= length &&
           std::u16string_view(text + at, word.size()) == word;
  };
  icu::UnicodeString out;
  std::int32_t copied = 0;
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t run_end = skip_run(text, length, at, is_space);
    if (run_end == at) {
      std::int32_t next = at;
      UChar32 c;
      U16_NEXT(text, next, length, c);
      at = next;
      continue;
    }
    std::int32_t end = -1;
    if (has(run_end, u"as")) {
      const std::int32_t type_at = skip_run(text, length, run_end + 2, is_space);
      if (type_at > run_end + 2) {
        if (has(type_at, u"const"))
          end = type_at + 5;
        else if (type_at < length && is_name_start(text[type_at]))
          end = skip_run(text, length, type_at + 1, is_cast_char);
      }
    }
    if (end < 0) {
      at = run_end;
      continue;
    }
    out.append(source, copied, at - copied);
    copied = at = end;
  }
  out.append(source, copied, length - copied);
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
      using Result = std::expected<icu::UnicodeString, std::string>;
      auto next = kRewrites[i].replacement == Replacement::kParameterScan ? Result(parameter_rewrite(current))
                  : kRewrites[i].replacement == Replacement::kCastScan    ? Result(cast_rewrite(current))
                                                                          : rewrite_all(current, i, time_limit);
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
