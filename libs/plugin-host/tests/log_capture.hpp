/*
 * Each capture swaps in a sink that stores lines in one static list and puts the previous sink
 * back at its end, so nested captures share that list, and starting one empties it.
 */
#pragma once
// Collects the process log's lines for the length of a test.
#include <string>
#include <string_view>
#include <vector>

#include "vmr/base/log.hpp"

namespace vmr::plugins::testing {

struct LogLine {
  log::Level level;
  std::string target;
  std::string message;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

class LogCapture {
 public:
  LogCapture() : previous_(log::set_sink(&record)) { lines().clear(); }
  ~LogCapture() { log::set_sink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& captured() const { return lines(); }

 private:
  static std::vector<LogLine>& lines() {
    static std::vector<LogLine> all;
    return all;
  }
  static void record(log::Level level, std::string_view target, std::string_view message) {
    // Both views are copied into strings, since their text need not outlive the call.
    lines().push_back({level, std::string(target), std::string(message)});
  }
  log::Sink previous_;
};

}  // namespace vmr::plugins::testing
