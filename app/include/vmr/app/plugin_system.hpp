#pragma once
// The user plugin state that setup builds once: the plugins folder, the
// persisted choices of plugins_state.json, and the two switches that block
// plugins (filter mode, forced safe mode).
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

}  // namespace vmr::app
