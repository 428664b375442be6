/*
 * Formats seconds since 1970 as UTC text, so that 86401 gives "1970-01-02T00:00:01Z", and offers
 * the current time in the same form.
 */
#include "vmr/engine/civil_time.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "vmr/base/utc_date_time.hpp"

namespace vmr::engine {

std::string civil_time_text(std::uint64_t seconds) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The limit comes before the cast: a larger unsigned count would turn negative and read as a
  // time before 1970.
  const UtcDateTime t = utc_from_seconds(static_cast<std::int64_t>(std::min(seconds, kMax)));
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour,
                     t.minute, t.second);
}

std::string utc_now_civil() {
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_1970).count();
  return civil_time_text(seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds));
}

}  // namespace vmr::engine
