#pragma once
// Seconds since 1970 as a UTC calendar date and time of day (the proleptic
// Gregorian calendar), for log lines and time stamps.
#include <cstdint>

namespace vmr {

struct UtcDateTime {
  int year, month, day, hour, minute, second;
};

// A time before 1970 counts as 1970-01-01 00:00:00.
UtcDateTime utc_from_seconds(std::int64_t seconds);

}  // namespace vmr
