#include "vmr/app/plugin_commands.hpp"

#include <system_error>

#include "vmr/app/loaded_plugin.hpp"
#include "vmr/app/plugin_system.hpp"
#include "vmr/base/log.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::app {

namespace {

// Listed afresh on every call, on the runtime's worker: what the listing
// needs is copied under the lock, and the folders are read and the entries
// stripped after it, so neither the window nor a toggle waits on them.
void get_plugins(Shell& shell, CommandCall& call) {
  std::filesystem::path folder;
  std::map<std::string, bool> states;
  bool blocked = false;
  {
    auto system = shell.state->plugin_system.lock();
    if (!system) return call.reply.reject(system.error());
    const PluginSystem& p = **system;
    folder = p.plugins_dir;
    states = p.states;
    blocked = plugins_blocked(p);
  }
  respond_plugin_list(call.reply, load_plugins(folder, states, blocked));
}

// A failed save fails the command; the change stays in memory for this run.
void answer_saved(const PluginSystem& system, CommandCall& call) {
  const auto saved = save_plugin_state(system);
  if (!saved) {
    log::write(log::Level::Error, "vmr_user_plugins",
               "plugins_state.json not saved: " + saved.error());
    return call.reply.reject(saved.error());
  }
  call.reply.resolve(answer_null());
}

void toggle_plugin(Shell& shell, CommandCall& call) {
  auto id = required_arg<json::String>(call, required_key("vmr_toggle_plugin", "pluginId"));
  if (!id) return call.reply.reject(id.error());
  auto enabled = required_arg<json::Bool>(call, required_key("vmr_toggle_plugin", "enabled"));
  if (!enabled) return call.reply.reject(enabled.error());
  auto system = shell.state->plugin_system.lock();
  if (!system) return call.reply.reject(system.error());
  if (utf8::trim_white_space(*id).empty()) return call.reply.resolve(answer_null());
  // Stored as sent: the id must match the manifest's byte for byte.
  (*system)->states[std::move(*id)] = *enabled;
  answer_saved(**system, call);
}

void set_plugin_safe_mode(Shell& shell, CommandCall& call) {
  auto enabled =
      required_arg<json::Bool>(call, required_key("vmr_set_plugin_safe_mode", "enabled"));
  if (!enabled) return call.reply.reject(enabled.error());
  auto system = shell.state->plugin_system.lock();
  if (!system) return call.reply.reject(system.error());
  (*system)->safe_mode = *enabled;
  answer_saved(**system, call);
}

void open_plugins_folder(Shell& shell, CommandCall& call) {
  std::filesystem::path folder;
  {
    auto system = shell.state->plugin_system.lock();
    if (!system) return call.reply.reject(system.error());
    folder = (*system)->plugins_dir;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (!shell.opener) return call.reply.reject("no opener for folders");
  const auto opened = shell.opener->open_folder(folder);
  if (!opened) return call.reply.reject(opened.error());
  call.reply.resolve(answer_null());
}

}  // namespace

void add_plugin_commands(CommandHandlers& h) {
  h.set("vmr_get_plugins", get_plugins);
  h.set("vmr_reload_plugins", get_plugins);
  h.set("vmr_toggle_plugin", toggle_plugin);
  h.set("vmr_set_plugin_safe_mode", set_plugin_safe_mode);
  h.set("vmr_open_plugins_folder", open_plugins_folder);
}

}  // namespace vmr::app
