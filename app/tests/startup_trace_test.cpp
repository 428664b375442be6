/*
 * Drives a TestShell, built with or without a trace setting, and compares the exact text that its
 * trace collects. The setup marks come from building the shell itself; further lines come from
 * invoking vmr_report_startup_trace with the page's timings. Tests that look at what a report adds
 * first note the text so far, so that earlier marks do not mix with it.
 */
#include "vmr/app/startup_trace.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/app/window_hooks.hpp"

namespace vmr::app {
namespace {

using testing::rejected;
using testing::resolved;

std::vector<std::string> names(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    const auto first = line.find(' ');
    // The cut at the second space drops the value, so "[VMR-TRACE] app-ready 12" becomes
    // "[VMR-TRACE] app-ready" and timings that vary from run to run do not matter. Each line must
    // end in a newline.
    const auto second = line.find(' ', first + 1);
    out.push_back(line.substr(0, second));
    pos = end + 1;
  }
  return out;
}

TEST(StartupTrace, SetupMarksComeFirstInOrder) {
  testing::TestShell t({"velmora"}, std::string("1"));
  EXPECT_EQ(names(t.trace.text()),
            (std::vector<std::string>{"[VMR-TRACE] app-ready", "[VMR-TRACE] session-ready",
                                      "[VMR-TRACE] before-win-build",
                                      "[VMR-TRACE] main-window-created"}));
}

TEST(StartupTrace, ReportPrintsPositiveMarksRoundedThenDone) {
  testing::TestShell t({"velmora"}, std::string("on"));
  const std::string before = t.trace.text();
  // Zero, negative and null timings and the unknown key print nothing. 2.5 rounds up to 3, and
  // 1e300 is held at the largest unsigned 64-bit value instead of overflowing.
  EXPECT_EQ(
      t.invoke(
          "vmr_report_startup_trace",
          R"({"timings":{"navStart":1700000000000.6,"htmlLoaded":0,"scriptStart":-1,"dclStart":2.5,
                         "uiBuilt":0,"domContentLoaded":1e300,"fcp":null,"other":"x"}})"),
      resolved("null"));
  const std::string report = t.trace.text().substr(before.size());
  EXPECT_TRUE(
      report.starts_with("[VMR-TRACE] renderer-navStart 1700000000001\n"
                         "[VMR-TRACE] renderer-dclStart 3\n"
                         "[VMR-TRACE] renderer-domContentLoaded 18446744073709551615\n"
                         "[VMR-TRACE] trace-done "))
      << report;
  // Three marks and trace-done make four lines, so a skipped timing that printed anything would
  // show here.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 4);
}

TEST(StartupTrace, ArrayFormAndInvalidTimings) {
  testing::TestShell t({"velmora"}, std::string("on"));
  EXPECT_EQ(
      t.invoke("vmr_report_startup_trace", R"({"timings":[5,null,null,null,null,null,null]})"),
      resolved("null"));
  const std::string before = t.trace.text();
  const testing::Answer bad =
      t.invoke("vmr_report_startup_trace", R"({"timings":{"navStart":"soon"}})");
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(
      bad.payload.starts_with("invalid args `timings` for command `vmr_report_startup_trace`: "
                              "invalid type: string \"soon\""))
      << bad.payload;
  // A refused report leaves no partial output, not even trace-done.
  EXPECT_EQ(t.trace.text(), before);
  EXPECT_EQ(t.invoke("vmr_report_startup_trace", "{}"),
            rejected("invalid args `timings` for command `vmr_report_startup_trace`: command "
                     "vmr_report_startup_trace missing required key timings"));
}

TEST(StartupTrace, TracingOffPrintsNothing) {
  testing::TestShell t;
  EXPECT_EQ(t.invoke("vmr_report_startup_trace", R"({"timings":{"navStart":5}})"),
            resolved("null"));
  on_main_page_load(t.shell);
  EXPECT_EQ(t.trace.text(), "");
}

}  // namespace
}  // namespace vmr::app
