// The title bar's window commands. They act on the main window through the
// shell's window operations, so the close request meets the same guard as
// the user's own close.
#include "maintenance_commands.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {
namespace {

constexpr std::string_view kNoWindow = "window not found";

// Whether the window is maximised: as the query answers it, and as the
// toggle answers the state it asked for.
struct WindowMaximized {
  bool success = true;
  bool is_maximized = false;
};

const json::RecordDescriptor<WindowMaximized>& maximized_state_descriptor() {
  static const json::RecordDescriptor<WindowMaximized> d(
      "struct WindowMaximized", {json::required<&WindowMaximized::is_maximized>("isMaximized")});
  return d;
}

const json::RecordDescriptor<WindowMaximized>& maximize_toggle_descriptor() {
  static const json::RecordDescriptor<WindowMaximized> d(
      "struct WindowMaximized", {json::required<&WindowMaximized::success>("success"),
                                 json::required<&WindowMaximized::is_maximized>("isMaximized")});
  return d;
}

void is_maximized(Shell& shell, CommandCall& call) {
  if (!shell.main_window) return call.reply.reject(std::string(kNoWindow));
  call.reply.resolve(
      answer_record_or<json::RecordOf<WindowMaximized, &maximized_state_descriptor>>(
          {.is_maximized = shell.main_window->is_maximized()}, "{}"));
}

// Toggles between maximised and restored. The window manager applies the
// change later, so a second query could still see the old state: the answer
// is the state asked for.
void maximize_window(Shell& shell, CommandCall& call) {
  WindowOps* window = shell.main_window;
  if (!window) return call.reply.reject(std::string(kNoWindow));
  const bool was_maximized = window->is_maximized();
  const Status asked = was_maximized ? window->unmaximize() : window->maximize();
  if (!asked) return call.reply.reject(asked.error());
  call.reply.resolve(
      answer_record_or<json::RecordOf<WindowMaximized, &maximize_toggle_descriptor>>(
          {.is_maximized = !was_maximized}, "{}"));
}

void close_window(Shell& shell, CommandCall& call) {
  if (!shell.main_window) return call.reply.reject(std::string(kNoWindow));
  const Status sent = shell.main_window->close();
  if (!sent) return call.reply.reject(sent.error());
  call.reply.resolve(answer_null());
}

}  // namespace

void add_window_commands(CommandHandlers& h) {
  h.set("vmr_is_maximized", is_maximized);
  h.set("vmr_maximize_window", maximize_window);
  h.set("vmr_close_window", close_window);
}

}  // namespace vmr::app
