/*
 * Writes startup marks and memory figures as single lines of text to a trace output. Marks made by
 * the host take the current time, while those reported by the page are read from JSON into a
 * record, rounded to whole milliseconds and written through the same function.
 */
#include "vmr/app/startup_trace.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

namespace {

class StandardOutputTrace final : public TraceOutput {
 public:
  // The lock keeps lines from different threads whole. The flush hands each line over at once, so
  // a program reading the output through a pipe need not wait for the buffer to fill.
  void write_line(std::string_view line) override {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

const json::RecordDescriptor<StartupTimings>& startup_timings_descriptor() {
  static const json::RecordDescriptor<StartupTimings> d(
      "struct StartupTimings",
      {json::optional<&StartupTimings::nav_start>("navStart"),
       json::optional<&StartupTimings::html_loaded>("htmlLoaded"),
       json::optional<&StartupTimings::script_start>("scriptStart"),
       json::optional<&StartupTimings::dcl_start>("dclStart"),
       json::optional<&StartupTimings::ui_built>("uiBuilt"),
       json::optional<&StartupTimings::dom_content_loaded>("domContentLoaded"),
       json::optional<&StartupTimings::fcp>("fcp")});
  return d;
}

// Gives nothing for a mark that is missing, not finite, zero or negative. Others are rounded to
// the nearest whole number with halves going up: 12.4 becomes 12 and 12.5 becomes 13.
std::optional<std::uint64_t> mark_value(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v) || *v <= 0) return std::nullopt;
  const double rounded = std::floor(*v + 0.5);
  // The bound is 2 to the power 64. Converting a double that large to a 64-bit integer is
  // undefined, so it is capped first.
  if (rounded >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

}  // namespace

TraceOutput& standard_output_trace() {
  static StandardOutputTrace out;
  return out;
}

std::uint64_t now_milliseconds() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A system clock set before 1970 gives a negative count, which would turn into a huge unsigned
  // number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void trace_mark(TraceOutput& out, bool tracing, std::string_view mark,
                std::optional<std::uint64_t> value) {
  if (!tracing) return;
  out.write_line(fmt::format("[VMR-TRACE] {} {}\n", mark, value ? *value : now_milliseconds()));
}

void trace_memory(TraceOutput& out, std::uint64_t resident_bytes) {
  out.write_line(fmt::format("[VMR-MEM] host-rss {}\n", resident_bytes));
}

std::expected<StartupTimings, std::string> read_startup_timings(const nlohmann::json& value) {
  // Reading works on a copy, so the caller's value stays as it was.
  nlohmann::json copy = value;
  json::TreeSource src(copy);
  auto timings = json::read_record(src, startup_timings_descriptor());
  if (!timings) return std::unexpected(timings.error().display());
  return *timings;
}

void report_startup_timings(TraceOutput& out, const StartupTimings& t) {
  // The table points into the caller's record, which is fine as it does not outlive this call. Its
  // order is the order of the printed lines, whatever the times are.
  const std::pair<std::string_view, const std::optional<double>*> marks[] = {
      {"renderer-navStart", &t.nav_start},
      {"renderer-htmlLoaded", &t.html_loaded},
      {"renderer-scriptStart", &t.script_start},
      {"renderer-dclStart", &t.dcl_start},
      {"renderer-uiBuilt", &t.ui_built},
      {"renderer-domContentLoaded", &t.dom_content_loaded},
      {"renderer-fcp", &t.fcp}};
  for (const auto& [name, v] : marks)
    if (auto value = mark_value(*v)) trace_mark(out, true, name, *value);
  // Comes last even when no mark had a usable value, so a reader of the trace can wait for it.
  // With no value given, it carries the current time.
  trace_mark(out, true, "trace-done");
}

}  // namespace vmr::app
