// The shell's inline commands, and the commands of its own services that the
// dispatcher reaches (system fonts), and the command families.
#include <chrono>
#include <thread>

#include "document_task.hpp"
#include "maintenance_commands.hpp"
#include "update_commands.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/path_text_reader.hpp"
#include "vmr/app/plugin_commands.hpp"
#include "vmr/app/settings_commands.hpp"
#include "vmr/app/system_fonts.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

namespace {

void quit_app(Shell& shell, CommandCall& call) {
  // Quitting is requested before the reply is resolved; with no quit callback set, the command
  // still answers null.
  if (shell.quit) shell.quit(0);
  call.reply.resolve(answer_null());
}

void set_dirty(Shell& shell, CommandCall& call) {
  auto dirty = required_arg<json::Bool>(call, required_key("vmr_set_dirty", "dirty"));
  if (!dirty) return call.reply.reject(dirty.error());
  shell.state->dirty.store(*dirty);
  call.reply.resolve(answer_success());
}

void minimize_window(Shell& shell, CommandCall& call) {
  // A missing window rejects the command, whereas a failure to minimize passes on the window's own
  // error text.
  if (!shell.main_window) return call.reply.reject("window not found");
  const auto done = shell.main_window->minimize();
  if (!done) return call.reply.reject(done.error());
  call.reply.resolve(answer_null());
}

void get_projects_dir(Shell& shell, CommandCall& call) {
  // Only the text is taken under the lock; the reply follows once it is released. The root was
  // normalized when the policy was made, so the page may receive a path with links already
  // resolved rather than the one configured.
  std::string root;
  {
    auto policy = shell.state->path_policy.lock();
    if (!policy) return call.reply.reject(policy.error());
    root = path_text((*policy)->root.path);
  }
  call.reply.resolve(answer_string(root));
}

// The plugin system's state as vmr_get_plugin_system_status answers it.
struct PluginSystemStatus {
  // A snapshot of the plugin system, filled under its lock so that the reply can be written
  // without it.
  bool is_safe_mode = false;
  bool is_safer_active = false;
  std::filesystem::path user_plugins_dir;
  std::filesystem::path builtin_plugins_dir;
};

// The two folders name PathText as their reader because they are file system paths, not strings.
const json::RecordDescriptor<PluginSystemStatus>& plugin_system_status_descriptor() {
  using R = PluginSystemStatus;
  static const json::RecordDescriptor<R> d(
      "struct PluginSystemStatus", {
                                       json::required<&R::is_safe_mode>("isSafeMode"),
                                       json::required<&R::is_safer_active>("isSaferActive"),
                                       json::required<&R::user_plugins_dir, PathText>("userPluginsDir"),
                                       json::required<&R::builtin_plugins_dir, PathText>("builtinPluginsDir"),
                                   });
  return d;
}
using PluginSystemStatusReader = json::RecordOf<PluginSystemStatus, &plugin_system_status_descriptor>;

void get_plugin_system_status(Shell& shell, CommandCall& call) {
  PluginSystemStatus status;
  {
    auto plugins = shell.state->plugin_system.lock();
    if (!plugins) return call.reply.reject(plugins.error());
    const PluginSystem& p = **plugins;
    // The values are matched to the members by position. The two flags share a type, as do the two
    // folders, so swapping a pair would still compile and give a wrong answer.
    status = {is_safe_mode(p), p.safer_active, p.plugins_dir, p.builtin_plugins_dir};
  }
  call.reply.resolve(answer_record_or<PluginSystemStatusReader>(status, "{}"));
}

// Closes the main window through its ordinary close path, then ends the
// application whatever the close did.
void quit_after_delay(Shell& shell) {
  // Both waits block the calling thread, so this must not run on the main thread, which has to
  // stay free for the posted close. The quit comes no earlier than 50 + 250 = 300 ms after the
  // start.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (shell.main_thread)
    shell.main_thread->post([&shell] {
      // The window is looked up when the posted task runs, not when it is posted, since it may be
      // gone by then.
      if (shell.main_window) (void)shell.main_window->close();
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  if (shell.quit) shell.quit(0);
}

// The timings are checked before the tracing test, so a malformed report is rejected even when
// tracing is off. A valid report without tracing is answered with null and prints nothing.
void report_startup_trace(Shell& shell, CommandCall& call) {
  constexpr std::string_view kTimings = required_key("vmr_report_startup_trace", "timings");
  auto timings_arg = required_arg<json::JsonValue>(call, kTimings);
  if (!timings_arg) return call.reply.reject(timings_arg.error());
  auto timings = read_startup_timings(*timings_arg);
  if (!timings) return call.reply.reject(invalid_args_text(call, kTimings, timings.error()));
  if (!shell.state->tracing()) return call.reply.resolve(answer_null());
  report_startup_timings(*shell.trace_out, *timings);
  // In exit mode the delayed quit gets a thread of its own, so this handler can resolve the reply
  // while that thread sleeps. The detached thread keeps a reference to the shell, which must
  // therefore outlive the delay.
  if (exit_mode(shell.state->startup_trace))
    std::thread([&shell] { quit_after_delay(shell); }).detach();
  call.reply.resolve(answer_null());
}

// The shell parameter is unused but needed, because all handlers share one signature.
void list_system_fonts(Shell&, CommandCall& call) {
  call.reply.resolve(answer_strings(list_system_font_families()));
}

}  // namespace

// Handlers that read arguments repeat their command name in required_key, so renaming a command
// means changing both places.
void add_shell_commands(CommandHandlers& h) {
  h.set("vmr_quit_app", quit_app);
  h.set("vmr_set_dirty", set_dirty);
  h.set("vmr_minimize_window", minimize_window);
  h.set("vmr_get_projects_dir", get_projects_dir);
  h.set("vmr_get_plugin_system_status", get_plugin_system_status);
  h.set("vmr_report_startup_trace", report_startup_trace);
  add_settings_commands(h);
  h.set("vmr_list_system_fonts", list_system_fonts);
  add_file_commands(h);
  add_maintenance_commands(h);
  add_plugin_commands(h);
  add_update_commands(h);
}

}  // namespace vmr::app
