/*
 * Checks how the stored plugin state is read, first from text alone and then through a whole shell
 * setup. Text that does not fit yields defaults, and setup leaves such a file as it found it.
 */
#include "vmr/app/plugin_system.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

TEST(PluginState, WholeFileOrDefaults) {
  // One bad part discards the whole text: with "a":"yes" even the valid safeMode:true is lost.
  // Duplicate names are refused at both levels, while unknown members are ignored. An array is
  // also accepted, read by position as safeMode and then states.
  struct Case {
    std::string text;
    std::optional<bool> safe_mode;
    std::map<std::string, bool> states;
  } cases[] = {
      {R"({"safeMode":true,"states":{"b":true,"a":false},"other":1})",
       true,
       {{"a", false}, {"b", true}}},
      {R"({"safeMode":null})", std::nullopt, {}},
      {R"([false,{"x":true}])", false, {{"x", true}}},
      {R"({})", std::nullopt, {}},
      {R"({"safeMode":true,"states":{"a":"yes"}})", std::nullopt, {}},
      {R"({"safeMode":true,"safeMode":false})", std::nullopt, {}},
      {R"({"safeMode":true,"states":{"a":true,"a":false}})", std::nullopt, {}},
      {R"({"safeMode":true} trailing)", std::nullopt, {}},
      {R"(not json)", std::nullopt, {}},
      {"{\"states\":{\"\xff\":true}}", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const auto got = read_persisted_plugin_state(c.text);
    EXPECT_EQ(got.safe_mode, c.safe_mode) << c.text;
    EXPECT_EQ(got.states, c.states) << c.text;
  }
}

TEST(PluginState, SetupReadsButNeverRewritesTheFile) {
  testing::TempDir dir;
  const auto file = dir.path / "data" / "plugins_state.json";
  testing::write_text(file, "{broken");
  // The broken file must exist before this line, because the constructor runs setup. TestShell
  // appends its own VMR_USER_DATA_DIR after this one, and the test relies on the first entry
  // winning.
  testing::TestShell t({"velmora"}, std::nullopt,
                       {{"VMR_USER_DATA_DIR", (dir.path / "data").string()}});
  EXPECT_EQ(testing::read_text(file), "{broken");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "data" / "plugins"));
  auto plugins = t.state().plugin_system.lock();
  EXPECT_EQ((*plugins)->safe_mode, std::nullopt);
  EXPECT_EQ((*plugins)->state_path, dir.path / "data" / "plugins_state.json");
  EXPECT_TRUE((*plugins)->builtin_plugins_dir.empty());
}

}  // namespace
}  // namespace vmr::app
