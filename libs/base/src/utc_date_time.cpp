/*
 * Splits the seconds into days and a rest, then finds the 400-year era, the year and the month in
 * years that begin on 1 March, which puts a leap day last.
 */
#include "vmr/base/utc_date_time.hpp"

namespace vmr {

UtcDateTime utc_from_seconds(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  // Days since 1970 to the proleptic Gregorian calendar (Howard Hinnant's algorithm).
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February end the March-based year, so they take the next year's number. Day 11016
  // gives doe 146096, yoe 399, doy 365 and mp 11: 29 February 2000.
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y),
          static_cast<int>(m),
          static_cast<int>(d),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

}  // namespace vmr
