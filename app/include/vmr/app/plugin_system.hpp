#pragma once
// The user plugin state that setup builds once: the plugins folder, the
// persisted choices of plugins_state.json, and the two switches that block
// plugins (filter mode, forced safe mode).
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vmr/app/platform.hpp"

namespace vmr::app {

struct PersistedPluginState {
  std::optional<bool> safe_mode;
  std::map<std::string, bool> states;
};

// The object (or array of two) form; any fault (bad JSON, a wrong type, a key
// given twice, text after it) gives the default state.
PersistedPluginState read_persisted_plugin_state(std::string_view text);

struct PluginSystem {
  std::filesystem::path plugins_dir;
  std::filesystem::path builtin_plugins_dir;  // always empty
  std::filesystem::path state_path;
  std::map<std::string, bool> states;
  std::optional<bool> safe_mode;
  bool safer_active = false;
  bool forced_safe_mode = false;
};

// Creates the plugins folder (failure ignored) and reads the state file;
// never rewrites it.
PluginSystem build_plugin_system(const std::filesystem::path& data_dir,
                                 std::span<const std::string> args, const Environment& env);

// Whether plugin code is withheld: persisted or forced safe mode, or the
// filter mode.
bool plugins_blocked(const PluginSystem& system);
// Safe mode as the page is told it; the filter mode blocks without it.
bool is_safe_mode(const PluginSystem& system);

// plugins_state.json's text: pretty, ids in byte order, no final line feed.
std::string plugin_state_text(const PluginSystem& system);
// Writes that text atomically at state_path; the write error's display text.
std::expected<void, std::string> save_plugin_state(const PluginSystem& system);

}  // namespace vmr::app
