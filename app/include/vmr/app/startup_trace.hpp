#pragma once
// Start-up tracing: "[VMR-TRACE] <mark> <ms since 1970>" lines and one
// "[VMR-MEM] host-rss <bytes>" line on standard output, each flushed at once.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vmr::app {

// Where trace lines go: standard output in the program, a buffer in tests.
class TraceOutput {
 public:
  virtual ~TraceOutput() = default;
  virtual void write_line(std::string_view line) = 0;
};
TraceOutput& standard_output_trace();

// Milliseconds since 1970 from the system clock (0 before 1970).
std::uint64_t now_milliseconds();

// The trimmed VMR_STARTUP_TRACE, when tracing is on.
using TraceValue = std::optional<std::string>;
inline bool exit_mode(const TraceValue& value) {
  return value && *value == "exit";
}

void trace_mark(TraceOutput& out, bool tracing, std::string_view mark,
                std::optional<std::uint64_t> value = std::nullopt);
void trace_memory(TraceOutput& out, std::uint64_t resident_bytes);

// The page's own milestones, each a JSON number or absent.
struct StartupTimings {
  std::optional<double> nav_start, html_loaded, script_start, dcl_start, ui_built,
      dom_content_loaded, fcp;
};

// Reads `timings` from an object (other keys ignored) or an array of seven.
std::expected<StartupTimings, std::string> read_startup_timings(const nlohmann::json& value);

// The renderer lines for every value that is finite and above zero (rounded
// half up, clamped to 64 bits), then "trace-done" with the current time.
void report_startup_timings(TraceOutput& out, const StartupTimings& timings);

}  // namespace vmr::app
