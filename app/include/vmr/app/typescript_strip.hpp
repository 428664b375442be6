#pragma once
// The TypeScript of a plugin entry made runnable as JavaScript by seven fixed
// text rewrites (type-only imports, type aliases, brace-free interfaces, the
// export keyword of functions, parameter and return annotations, "as"
// casts). The rewrites see the text alone, strings and comments included.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vmr::app {

// ICU's time limit for one run of a rewrite over the whole text, in the
// match engine's time units: a hostile entry fails instead of holding the
// UI thread that lists plugins.
inline constexpr std::int32_t kStripTimeLimit = 1000;

// The rewritten text, or ICU's error name (a run that ran out of time gives
// "U_REGEX_TIME_OUT"). The text must be UTF-8.
std::expected<std::string, std::string> strip_typescript(std::string_view text,
                                                         std::int32_t time_limit = kStripTimeLimit);

}  // namespace vmr::app
