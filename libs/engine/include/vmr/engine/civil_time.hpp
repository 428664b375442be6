#pragma once
// Time stamps of manifests: UTC in whole seconds as YYYY-MM-DDTHH:MM:SSZ.
#include <cstdint>
#include <string>

namespace vmr::engine {

// Seconds since 1970-01-01 00:00:00 UTC in the stamp's form (proleptic
// Gregorian calendar, the year with at least four digits).
std::string civil_time_text(std::uint64_t seconds_since_1970);

// The clock now; a clock before 1970 reads as 1970-01-01T00:00:00Z.
std::string utc_now_civil();

}  // namespace vmr::engine
