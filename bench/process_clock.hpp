#pragma once
// Wall and CPU time of a benchmark process, and its peak memory as the kernel
// reports it, for the benchmarks that run one configuration per process.
#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

namespace vmr::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the whole process, to tell waiting on a busy machine from work.
inline double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The VmHWM line of /proc/self/status after its key, e.g. "   418236 kB".
inline std::string peak_memory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return line.substr(6);
  }
  return " unknown";
}

}  // namespace vmr::bench
