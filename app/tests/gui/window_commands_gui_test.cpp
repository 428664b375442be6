// The title bar's window commands on a real GTK window, with a window
// manager that applies maximising (openbox).
#include <gtest/gtest.h>

#include <optional>

#include "gui_harness.hpp"
// Last: Xlib's macros (Status, None, ...) would clash with the shell's names.
#include "window_manager.hpp"

namespace vmr::app::gui {
namespace {

using std::chrono::seconds;

testing::Answer invoke(Shell& shell, std::string name) {
  std::optional<testing::Answer> got;
  CommandCall call{std::move(name), nlohmann::json::object(), false,
                   Reply([&got](bool ok, std::string payload) { got = {ok, std::move(payload)}; })};
  EXPECT_TRUE(invoke_dispatcher(shell, program_command_handlers(), std::move(call)));
  EXPECT_TRUE(pump_until([&] { return got.has_value(); }));
  return got.value_or(testing::Answer{false, "no answer"});
}

TEST(window_commands, MaximiseTogglesAndCloseMeetsTheGuard) {
  // Declared before the shell so that it is destroyed after it, and the window has its manager for
  // its whole life.
  WindowManager wm;
  ASSERT_EQ(wm.failure(), "");
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  GtkWindow* window = g.window->window();
  const auto maximized = [window] { return gtk_window_is_maximized(window) != FALSE; };
  // The window starts maximised, but the manager applies that in its own time, so each change of
  // state is waited for.
  ASSERT_TRUE(pump_until(maximized, seconds(10)));
  EXPECT_EQ(invoke(g.shell, "vmr_is_maximized"), testing::resolved(R"({"isMaximized":true})"));

  // The answer tells the state asked for, not yet the one reached, so the wait must come before
  // the next query or toggle.
  EXPECT_EQ(invoke(g.shell, "vmr_maximize_window"),
            testing::resolved(R"({"success":true,"isMaximized":false})"));
  ASSERT_TRUE(pump_until([&] { return !maximized(); }, seconds(10)));
  EXPECT_EQ(invoke(g.shell, "vmr_is_maximized"), testing::resolved(R"({"isMaximized":false})"));
  EXPECT_EQ(invoke(g.shell, "vmr_maximize_window"),
            testing::resolved(R"({"success":true,"isMaximized":true})"));
  ASSERT_TRUE(pump_until(maximized, seconds(10)));

  // Unsaved changes make closing ask first. The command answers null without waiting for the
  // choice, so the question is looked for afterwards.
  g.shell.state->dirty.store(true);
  EXPECT_EQ(invoke(g.shell, "vmr_close_window"), testing::resolved("null"));
  GtkWidget* question = nullptr;
  ASSERT_TRUE(pump_until([&] { return (question = find_toplevel(GTK_TYPE_MESSAGE_DIALOG)); }));
  EXPECT_NE(g.shell.main_window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
  gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_NO);
  // Leaves time for a wrongly started close to show before the window and the unsaved mark are
  // checked.
  pump_for(std::chrono::milliseconds(300));
  EXPECT_NE(g.shell.main_window, nullptr);
  EXPECT_TRUE(g.shell.state->dirty.load());
}

}  // namespace
}  // namespace vmr::app::gui
