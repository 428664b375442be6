// The title bar's window commands. They act on the main window through the
// shell's window operations, so the close request meets the same guard as
// the user's own close.
#include "maintenance_commands.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {
namespace {

constexpr std::string_view kNoWindow = "window not found";

void is_maximized(Shell& shell, CommandCall& call) {
  if (!shell.main_window) return call.reply.reject(std::string(kNoWindow));
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_object();
  w.plain_key("isMaximized");
  w.bool_value(shell.main_window->is_maximized());
  w.end_object();
  call.reply.resolve(std::move(out));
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
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_object();
  w.plain_key("success");
  w.bool_value(true);
  w.plain_key("isMaximized");
  w.bool_value(!was_maximized);
  w.end_object();
  call.reply.resolve(std::move(out));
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
