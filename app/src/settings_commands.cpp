// The four settings commands over the SettingsStore of AppState.
#include "vmr/app/settings_commands.hpp"

#include "vmr/json/map_reader.hpp"

namespace vmr::app {

namespace {

// The map is copied under the lock and written out after its release, so building the JSON text
// does not hold up other users of the store.
void read_settings(Shell& shell, CommandCall& call) {
  SettingsMap copy;
  {
    auto store = shell.state->settings.lock();
    if (!store) return call.reply.reject(store.error());
    copy = (*store)->values;
  }
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  write_settings_object(w, copy);
  call.reply.resolve(std::move(out));
}

// Turns the outcome of a store change into the reply. The change has already run when this is
// called, because it is passed as an argument.
void answer_change(const CommandCall& call, const std::expected<void, std::string>& changed) {
  if (!changed) return call.reply.reject(changed.error());
  call.reply.resolve(answer_success());
}

// Both arguments are read before the lock is taken, so a malformed call is refused without waiting
// for the store. The lock is then held through the change and its save, so two commands cannot
// write the file in a different order from their changes.
void set_setting_command(Shell& shell, CommandCall& call) {
  auto key = required_arg<json::String>(call, required_key("vmr_set_setting", "key"));
  if (!key) return call.reply.reject(key.error());
  auto value = required_arg<json::String>(call, required_key("vmr_set_setting", "value"));
  if (!value) return call.reply.reject(value.error());
  auto store = shell.state->settings.lock();
  if (!store) return call.reply.reject(store.error());
  answer_change(call, set_setting(**store, *key, *value));
}

// The entries go to the store as one change with one file write, not as a series of single
// settings.
void set_settings_command(Shell& shell, CommandCall& call) {
  auto entries = required_arg<SettingsMapReader>(call, required_key("vmr_set_settings", "entries"));
  if (!entries) return call.reply.reject(entries.error());
  auto store = shell.state->settings.lock();
  if (!store) return call.reply.reject(store.error());
  answer_change(call, set_settings(**store, *entries));
}

// Removing a key that is not stored answers success.
void remove_setting_command(Shell& shell, CommandCall& call) {
  auto key = required_arg<json::String>(call, required_key("vmr_remove_setting", "key"));
  if (!key) return call.reply.reject(key.error());
  auto store = shell.state->settings.lock();
  if (!store) return call.reply.reject(store.error());
  answer_change(call, remove_setting(**store, *key));
}

}  // namespace

void add_settings_commands(CommandHandlers& handlers) {
  handlers.set("vmr_read_settings", read_settings);
  handlers.set("vmr_set_setting", set_setting_command);
  handlers.set("vmr_set_settings", set_settings_command);
  handlers.set("vmr_remove_setting", remove_setting_command);
}

}  // namespace vmr::app
