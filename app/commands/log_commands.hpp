#pragma once
// The arithmetic and the folder work of the log commands, reachable without
// the dispatcher so that the tests can give the clock.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vmr::app {

// Windows file-time units: 100 ns since 1601-01-01 UTC.
inline constexpr std::int64_t kUnixEpochFileTime = 116'444'736'000'000'000;
inline constexpr std::int64_t kFileTimeUnitsPerDay = 864'000'000'000;

// A stat time in file-time units (times before 1970 included); saturates at
// the ends of the range.
std::int64_t file_time_of(const struct timespec& time);

// The present in file-time units.
using FileTimeClock = std::function<std::int64_t()>;
FileTimeClock system_file_time_clock();

// `now` less `days` days; 1970-01-01 when days × 86,400 s or its count of
// units does not fit, or when the difference would fall below zero.
std::int64_t log_cutoff(std::int64_t now, std::uint64_t days);

// Deletes the log files of the folder last written strictly before the
// cutoff; the number deleted.
std::uint64_t clean_old_logs(const std::filesystem::path& logs_dir, std::int64_t cutoff);

// The log's last lines, at most `limit`, oldest first.
std::vector<std::string> recent_log_lines(const std::filesystem::path& logs_dir,
                                          std::size_t limit = 100);

}  // namespace vmr::app
