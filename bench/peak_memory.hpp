#pragma once
// Peak resident memory of a benchmark case, from /proc/self/status.
#include <malloc.h>

#include <fstream>
#include <string>
#include <string_view>

namespace vmr::bench {

// A line of /proc/self/status in MB: VmHWM (peak resident) or VmRSS.
inline double status_mb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0.0;
}

// Lets each case report its own peak: hands freed heap back to the system
// (inputs built for earlier cases), then resets VmHWM to the current
// resident size.
inline void reset_peak_rss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace vmr::bench
