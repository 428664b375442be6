// The window commands on the recording window.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

using testing::rejected;
using testing::resolved;

// The answers run false, true, true, false, so each query reads the state the command before it
// left, and a second maximise undoes the first.
TEST(window_commands, MaximiseAsksForTheOtherStateAndAnswersIt) {
  testing::TestShell t;
  // Operations logged before this point are skipped in the final comparison.
  const auto before = t.window.operations().size();
  EXPECT_EQ(t.invoke("vmr_is_maximized", "{}"), resolved(R"({"isMaximized":false})"));
  EXPECT_EQ(t.invoke("vmr_maximize_window", "{}"),
            resolved(R"({"success":true,"isMaximized":true})"));
  EXPECT_EQ(t.invoke("vmr_is_maximized", "{}"), resolved(R"({"isMaximized":true})"));
  EXPECT_EQ(t.invoke("vmr_maximize_window", "{}"),
            resolved(R"({"success":true,"isMaximized":false})"));
  EXPECT_EQ(t.invoke("vmr_close_window", "{}"), resolved("null"));
  // One copy supplies both iterators below. The two queries must leave no entry in it.
  const auto ops = t.window.operations();
  EXPECT_EQ(std::vector<std::string>(ops.begin() + static_cast<std::ptrdiff_t>(before), ops.end()),
            (std::vector<std::string>{"maximize", "unmaximize", "close"}));
}

TEST(window_commands, RejectWithoutAWindow) {
  testing::TestShell t;
  // With no window, each command must reject with the same text instead of dereferencing null.
  t.shell.main_window = nullptr;
  for (const std::string command : {"vmr_is_maximized", "vmr_maximize_window", "vmr_close_window"})
    EXPECT_EQ(t.invoke(command, "{}"), rejected("window not found")) << command;
}

}  // namespace
}  // namespace vmr::app
