#pragma once
// The host's daily log: one line per call appended to logs/vmr-YYYY-MM-DD.log
// (UTC), as "[YYYY-MM-DD HH:MM:SS] [LEVEL] message". Each line opens and
// closes its file and re-creates the folder, so the log commands may move or
// delete files at any time. Failures lose the line silently.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vmr/base/guarded.hpp"
#include "vmr/base/utc_date_time.hpp"

namespace vmr::app {

// Whole seconds since 1970-01-01 UTC (negative before).
using SecondsClock = std::function<std::int64_t()>;
SecondsClock system_seconds_clock();

using vmr::utc_from_seconds;
using vmr::UtcDateTime;

// The longest message a log line keeps, in bytes: a longer one (a plugin's
// 15 MiB entry name) is cut at a character's start and marked.
inline constexpr std::size_t kMaxLogMessageBytes = 8 * 1024;

// The text itself when it has at most `limit` bytes; else its first bytes,
// up to a character's start within the limit, then "… [cut: N bytes]" with
// the whole text's size.
std::string cut_log_text(std::string_view text, std::size_t limit = kMaxLogMessageBytes);

class FileLogger {
 public:
  static constexpr std::uint64_t kDefaultRetentionDays = 14;

  explicit FileLogger(std::filesystem::path logs_dir, SecondsClock clock = system_seconds_clock());

  void log(std::string_view level, std::string_view message);

  const std::filesystem::path& logs_dir() const { return logs_dir_; }
  std::uint64_t retention_days() const { return retention_days_.load(); }
  void set_retention_days(std::uint64_t days) { retention_days_.store(days); }

  static std::string file_name_for(std::int64_t seconds);
  static std::string line_for(std::int64_t seconds, std::string_view level,
                              std::string_view message);

 private:
  std::filesystem::path logs_dir_;
  SecondsClock clock_;
  std::atomic<std::uint64_t> retention_days_{kDefaultRetentionDays};
  Guarded<int> write_lock_{"FileLogger"};
};

// Sends the process's log records (vmr::log, from every library) to the
// logger's daily file as "TARGET: MESSAGE" under the record's level. The
// logger is held weakly: once it is gone, records go where they went before.
void install_log_sink(std::weak_ptr<FileLogger> logger);

}  // namespace vmr::app
