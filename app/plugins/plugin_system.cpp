/*
 * Loads the saved plugin switches from a JSON file in the data directory, joins them with what the
 * arguments and environment ask for, and writes them back. build_plugin_system produces the state
 * that the other functions read. Only safe_mode and states are stored; forced_safe_mode and
 * safer_active are worked out again at each build.
 */
#include "vmr/app/plugin_system.hpp"

#include <system_error>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/launch_rules.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/json/map_reader.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/engine/atomic_write.hpp"

namespace vmr::app {

namespace {

// 16 << 20 is 16777216 bytes, or 16 MiB.
constexpr std::size_t kMaxStateFileBytes = 16u << 20;

using StatesReader = json::Map<std::map<std::string, bool>, json::TextKey, json::Bool>;

// Reading and writing share this one descriptor, so the key names can't drift apart.
const json::RecordDescriptor<PersistedPluginState>& persisted_state_descriptor() {
  static const json::RecordDescriptor<PersistedPluginState> d(
      "struct PersistedPluginState",
      {json::defaulted<&PersistedPluginState::safe_mode>("safeMode"),
       json::defaulted<&PersistedPluginState::states, StatesReader>("states")});
  return d;
}

using PersistedStateRecord = json::RecordOf<PersistedPluginState, &persisted_state_descriptor>;

}  // namespace

// Text that is not valid UTF-8, doesn't parse or doesn't fit the record gives an empty state,
// never a partly filled one.
PersistedPluginState read_persisted_plugin_state(std::string_view text) {
  if (!utf8::is_valid(text)) return {};
  // A key given twice anywhere refuses the whole file.
  auto tree = json::parse_value_tree(text, json::RepeatedKeys::kRefuse);
  if (!tree) return {};
  json::TreeSource src(*tree);
  auto state = json::read_record(src, persisted_state_descriptor());
  if (!state) return {};
  return std::move(*state);
}

PluginSystem build_plugin_system(const std::filesystem::path& data_dir,
                                 std::span<const std::string> args, const Environment& env) {
  PluginSystem system;
  system.plugins_dir = data_dir / "plugins";
  std::error_code ec;
  // The error code keeps this call from throwing; its value is not looked at, so the build goes on
  // without the directory.
  std::filesystem::create_directories(system.plugins_dir, ec);
  system.state_path = data_dir / "plugins_state.json";
  PersistedPluginState persisted;
  if (auto text = base::read_regular_file(system.state_path, kMaxStateFileBytes))
    persisted = read_persisted_plugin_state(*text);
  system.states = std::move(persisted.states);
  system.safe_mode = persisted.safe_mode;
  system.safer_active = filter_mode_requested(args, env);
  system.forced_safe_mode = forced_safe_mode_requested(args, env);
  return system;
}

// safer_active blocks plugins without counting as safe mode: with that flag alone set, this
// returns true and is_safe_mode returns false. An unset safe_mode counts as off.
bool plugins_blocked(const PluginSystem& system) {
  return system.safe_mode.value_or(false) || system.forced_safe_mode || system.safer_active;
}

bool is_safe_mode(const PluginSystem& system) {
  return system.forced_safe_mode || system.safe_mode.value_or(false);
}

std::string plugin_state_text(const PluginSystem& system) {
  // Filled by position, so the order must follow the fields of PersistedPluginState.
  const PersistedPluginState state{system.safe_mode, system.states};
  std::string out;
  json::Writer w(out, json::Layout::kPretty);
  // Booleans and texts only: the write cannot fail.
  (void)PersistedStateRecord::write(w, state);
  return out;
}

std::expected<void, std::string> save_plugin_state(const PluginSystem& system) {
  // The state in memory is not touched, so a failed save can be tried again.
  auto written = engine::write_file_atomically(system.state_path, plugin_state_text(system));
  if (!written) return std::unexpected(written.error().display());
  return {};
}

}  // namespace vmr::app
