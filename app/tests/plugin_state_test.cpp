/*
 * Runs the plugin commands by name through a TestShell and checks their JSON answers, the stored
 * plugins_state.json and what a later listing reports. Plugins are folders laid out under the
 * shell's data folder, so a test writes files first and then asks for the list. Enable switches
 * and safe mode live in one locked plugin system, which the commands change in memory and also
 * save. The tests separate the two by making the save fail, by building a second system from the
 * same folder and by poisoning the lock.
 */
#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/app/plugin_system.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::rejected;
using testing::resolved;
using testing::write_text;

// Commands that have nothing to return still resolve, with the JSON text null as payload.
const char* const kNull = "null";

fs::path data_dir(testing::TestShell& t) { return t.dir.path / "data"; }
fs::path state_file(testing::TestShell& t) { return data_dir(t) / "plugins_state.json"; }

// The main entry climbs out of the plugin folder and no script is written. An unblocked listing
// therefore reports an error for this plugin, while a blocked one shows empty code and no error.
void add_plugin(testing::TestShell& t, std::string_view id) {
  const fs::path folder = data_dir(t) / "plugins" / id;
  write_text(folder / "plugin.json",
             fmt::format(R"({{"id":"{}","name":"N","version":"1","main":"../up.js"}})", id));
}

nlohmann::json plugin_list(testing::TestShell& t) {
  const auto answer = t.invoke("vmr_get_plugins", "{}");
  // EXPECT lets the test run on after a rejection, but prints the payload first, which explains
  // the parse exception that plain error text would then cause.
  EXPECT_TRUE(answer.ok) << answer.payload;
  return nlohmann::json::parse(answer.payload);
}

nlohmann::json status(testing::TestShell& t) {
  return nlohmann::json::parse(t.invoke("vmr_get_plugin_system_status", "{}").payload);
}

TEST(plugin_state, FilterModeBlocksWithoutSafeMode) {
  testing::TestShell t({"velmora"}, std::nullopt, {{"SAFER_MODE", "1"}});
  add_plugin(t, "p");
  const std::string dir = (data_dir(t) / "plugins" / "p").string();
  // The payload is compared as text, which pins member order, the empty description the manifest
  // never gave, and the missing error member. A plugin that was never toggled counts as enabled.
  EXPECT_EQ(t.invoke("vmr_get_plugins", "{}"),
            resolved(R"([{"manifest":{"id":"p","name":"N","version":"1","description":"",)"
                     R"("main":"../up.js"},"dirPath":")" +
                     dir + R"(","sourceType":"js","compiledCode":"","enabled":true,)"
                           R"("safeModeBlocked":true}])"));
  EXPECT_EQ(status(t)["isSafeMode"], false);
  EXPECT_EQ(status(t)["isSaferActive"], true);
}

TEST(plugin_state, ForcedSafeModeOutlastsTheStoredSwitch) {
  testing::TestShell t({"velmora", "--safe-mode"});
  add_plugin(t, "p");
  // Storing false succeeds and reaches the file, yet the --safe-mode argument still wins: the
  // plugin stays blocked and the status still says safe mode.
  EXPECT_EQ(t.invoke("vmr_set_plugin_safe_mode", R"({"enabled":false})"), resolved(kNull));
  EXPECT_EQ(read_persisted_plugin_state(read_text(state_file(t))).safe_mode, false);
  EXPECT_EQ(plugin_list(t)[0]["safeModeBlocked"], true);
  EXPECT_EQ(status(t)["isSafeMode"], true);
}

TEST(plugin_state, UnblockedListAndEmptyFolder) {
  testing::TestShell t;
  EXPECT_EQ(t.invoke("vmr_reload_plugins", "{}"), resolved("[]"));
  // The plugin appears after the reload has answered with an empty list, so the next listing has
  // to find the new folder without another reload.
  add_plugin(t, "p");
  const auto list = plugin_list(t);
  EXPECT_EQ(list[0]["safeModeBlocked"], false);
  EXPECT_EQ(list[0]["error"], "Unsafe plugin entry path");
}

TEST(plugin_state, TogglesAreStoredAsSent) {
  testing::TestShell t;
  // JSON turns \t into a tab, so this id is whitespace throughout. The call resolves but stores
  // nothing, and no state file is created.
  EXPECT_EQ(t.invoke("vmr_toggle_plugin", R"({"pluginId":" \t ","enabled":false})"),
            resolved(kNull));
  EXPECT_FALSE(fs::exists(state_file(t)));

  EXPECT_EQ(t.invoke("vmr_toggle_plugin", R"({"pluginId":"beta","enabled":true})"),
            resolved(kNull));
  EXPECT_EQ(t.invoke("vmr_toggle_plugin", R"({"pluginId":"alpha","enabled":false})"),
            resolved(kNull));
  // Compared byte for byte with a file in the test data folder, so a change to the written format
  // must be made there as well.
  EXPECT_EQ(read_text(state_file(t)), read_text(VMR_TEST_DATA_DIR "/plugins_state_two.json"));

  // Spaces around an id are kept as part of it; just the wholly blank id above is ignored.
  EXPECT_EQ(t.invoke("vmr_toggle_plugin", R"({"pluginId":" spaced ","enabled":true})"),
            resolved(kNull));
  const auto stored = read_persisted_plugin_state(read_text(state_file(t)));
  EXPECT_EQ(stored.states, (std::map<std::string, bool>{
                               {" spaced ", true}, {"alpha", false}, {"beta", true}}));

  EXPECT_EQ(t.invoke("vmr_set_plugin_safe_mode", R"({"enabled":true})"), resolved(kNull));
  // This second system gets no --safe-mode argument and an empty environment, so its safe mode and
  // its three states must come from the file.
  const PluginSystem next = build_plugin_system(data_dir(t), std::vector<std::string>{"velmora"},
                                                fixed_environment({}));
  EXPECT_TRUE(is_safe_mode(next));
  EXPECT_EQ(next.states.size(), 3u);
}

TEST(plugin_state, FailedSaveKeepsTheChangeInMemory) {
  testing::TestShell t;
  const fs::path folder = data_dir(t) / "plugins" / "p";
  write_text(folder / "plugin.json", R"({"id":"p","name":"N","version":"1","main":"i.js"})");
  write_text(folder / "i.js", "run()");
  // A folder where the file should be: the rename over it fails.
  fs::create_directories(state_file(t));

  const auto answer = t.invoke("vmr_toggle_plugin", R"({"pluginId":"p","enabled":false})");
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.find("Is a directory"), std::string::npos) << answer.payload;
  // The toggle was answered with an error, but the listing already follows it: a failed save does
  // not roll back the change in memory. Safe mode behaves the same way below.
  EXPECT_EQ(plugin_list(t)[0]["enabled"], false);
  EXPECT_FALSE(t.invoke("vmr_set_plugin_safe_mode", R"({"enabled":true})").ok);
  EXPECT_EQ(plugin_list(t)[0]["safeModeBlocked"], true);
}

TEST(plugin_state, OpensTheFolderItWasGiven) {
  testing::TestShell t;
  const fs::path folder = data_dir(t) / "plugins";
  // Removing works here because the folder is still empty. The command has to create it again
  // before handing it to the opener.
  fs::remove(folder);
  EXPECT_EQ(t.invoke("vmr_open_plugins_folder", "{}"), resolved(kNull));
  EXPECT_EQ(t.opener.opened, std::vector<std::string>{folder.string()});
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(plugin_state, PoisonedLockAndArgumentErrors) {
  testing::TestShell t;
  t.state().plugin_system.poison();
  for (const auto& [command, args] : std::initializer_list<std::pair<const char*, const char*>>{
           {"vmr_get_plugins", "{}"},
           {"vmr_reload_plugins", "{}"},
           {"vmr_toggle_plugin", R"({"pluginId":"p","enabled":true})"},
           {"vmr_set_plugin_safe_mode", R"({"enabled":true})"},
           {"vmr_open_plugins_folder", "{}"},
           {"vmr_get_plugin_system_status", "{}"},
       })
    EXPECT_EQ(t.invoke(command, args), rejected("PluginSystem lock poisoned")) << command;
  // The open command was rejected at the lock, before it reached the opener.
  EXPECT_TRUE(t.opener.opened.empty());
  // Arguments are checked before the lock is taken.
  const auto missing = t.invoke("vmr_toggle_plugin", R"({"enabled":true})");
  EXPECT_TRUE(missing.payload.starts_with("invalid args `pluginId`")) << missing.payload;
  const auto mistyped = t.invoke("vmr_set_plugin_safe_mode", R"({"enabled":"yes"})");
  EXPECT_TRUE(mistyped.payload.starts_with("invalid args `enabled`")) << mistyped.payload;
}

}  // namespace
}  // namespace vmr::app
