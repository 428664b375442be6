#pragma once
// The TypeScript of a plugin entry made runnable as JavaScript by seven fixed
// text rewrites (type-only imports, type aliases, brace-free interfaces, the
// export keyword of functions, parameter and return annotations, "as"
// casts). The rewrites see the text alone, strings and comments included.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vmr::app {

// ICU's time limit for one run of a rewrite over the whole text, in the
// match engine's time units, so that a hostile entry fails instead of
// holding the UI thread that lists plugins. Ordinary code needs under half
// a unit per KiB; a pattern that backtracks without end runs out.
inline constexpr std::size_t kStripTimeBase = 200;
inline constexpr std::size_t kStripTimePerKiB = 1;
std::int32_t strip_time_limit(std::size_t bytes);

// What every failure of the stripping begins with, then the rewrite that
// failed and why, ICU's error name last: "... took too long
// (U_REGEX_TIME_OUT)".
inline constexpr std::string_view kStripFailedText = "TypeScript could not be stripped: ";

// The rewritten text, or the failure's text. The text must be UTF-8.
std::expected<std::string, std::string> strip_typescript(std::string_view text);
std::expected<std::string, std::string> strip_typescript(std::string_view text,
                                                         std::int32_t time_limit);

}  // namespace vmr::app
