/*
 * Exercises the road of a command from the bridge message to its answer: the name lookup, the
 * reading of arguments, the handlers and the reply. Most tests build a fresh TestShell, invoke a
 * command with JSON text and compare the whole answer, so the wording of rejections is pinned too.
 * State set through the shell, such as allowed paths or poisoned locks, shows how the handlers
 * depend on it.
 */
#include "vmr/app/dispatcher.hpp"

#include <set>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/app/window_hooks.hpp"

namespace vmr::app {
namespace {

using testing::rejected;
using testing::resolved;

TEST(CommandTable, NamesMatchExactlyAtEveryLength) {
  std::set<std::size_t> lengths;
  std::size_t longest_group = 0;
  // The range reaches one past the shortest and the longest name on either side, so a command of
  // 11 or 32 letters would show up in the checks below.
  for (std::size_t len = 11; len <= 32; ++len) {
    std::size_t group = 0;
    for (std::size_t i = 0; i < kHostOperations.size(); ++i) {
      const auto& op = kHostOperations[i];
      if (op.kind == CommandKind::kEvent || op.name.size() != len) continue;
      ++group;
      // The lookup gives the index into kHostOperations, the same index the handler table is read
      // by.
      EXPECT_EQ(find_command(op.name), i) << op.name;
      std::string upper(op.name);
      upper[0] = 'V';
      EXPECT_EQ(find_command(upper), std::nullopt);
      EXPECT_EQ(find_command(" " + std::string(op.name)), std::nullopt);
      EXPECT_EQ(find_command(std::string(op.name) + " "), std::nullopt);
    }
    if (group) lengths.insert(len);
    longest_group = std::max(longest_group, group);
    EXPECT_EQ(find_command(std::string(len, 'v')), std::nullopt);
  }
  // These figures describe the present table. A command with a new shortest, longest or so far
  // unused length, or a tenth of one length, needs them changed.
  EXPECT_EQ(*lengths.begin(), 12u);
  EXPECT_EQ(*lengths.rbegin(), 31u);
  for (std::size_t none : {25u, 27u, 29u, 30u}) EXPECT_FALSE(lengths.contains(none));
  EXPECT_EQ(longest_group, 9u);
  EXPECT_EQ(find_command("vmr:open-file"), std::nullopt);
  EXPECT_EQ(find_command(""), std::nullopt);
}

TEST(CommandTable, CapabilitiesAreCamelCaseOfTheirCommands) {
  for (const auto& op : kHostOperations) {
    if (op.kind == CommandKind::kEvent || op.capability.empty()) continue;
    std::string camel;
    bool upper = false;
    // Skips the "vmr_" prefix. From "set_dirty" the underscore is dropped and marks the next
    // letter, 'd' becomes 'D', and the result is "setDirty". The arithmetic expects a lower-case
    // letter after an underscore.
    for (char c : op.name.substr(4)) {
      if (c == '_') {
        upper = true;
        continue;
      }
      camel += upper ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
    EXPECT_EQ(camel, op.capability);
  }
}

TEST(Dispatcher, ArgumentErrorsAndUnknownNames) {
  testing::TestShell t;
  EXPECT_EQ(t.invoke("vmr_set_dirty", "{}"),
            rejected("invalid args `dirty` for command `vmr_set_dirty`: command vmr_set_dirty "
                     "missing required key dirty"));
  EXPECT_EQ(t.invoke("Vmr_set_dirty", "{}"), rejected("Command Vmr_set_dirty not found"));
  // The name is not trimmed, hence the two blanks in the answer.
  EXPECT_EQ(t.invoke("vmr_set_dirty ", R"({"dirty":true})"),
            rejected("Command vmr_set_dirty  not found"));
  const auto typed = t.invoke("vmr_set_dirty", R"({"dirty":"true"})");
  EXPECT_EQ(
      typed,
      rejected("invalid args `dirty` for command `vmr_set_dirty`: invalid type: string \"true\", "
               "expected a boolean"));
  // The string "true" is not converted, and the rejected call must not have touched the flag.
  EXPECT_FALSE(t.state().dirty.load());
  EXPECT_EQ(t.invoke("vmr_set_dirty", R"({"dirty":true})"), resolved(R"({"success":true})"));
  EXPECT_TRUE(t.state().dirty.load());
  // A command of the table whose body the handlers lack.
  EXPECT_EQ(t.invoke(CommandHandlers{}, "vmr_get_app_info", "{}"),
            rejected("Command vmr_get_app_info is not available yet"));
}

TEST(Dispatcher, BytesPayloadFailsEveryKeyedArgument) {
  testing::TestShell t;
  std::promise<testing::Answer> p;
  CommandCall call{"vmr_set_dirty", nullptr, true, Reply([&](bool ok, std::string s) {
                     p.set_value({ok, std::move(s)});
                   })};
  // The dispatcher returns true although the call is rejected; the refusal travels through the
  // reply, which fills the promise read below.
  ASSERT_TRUE(invoke_dispatcher(t.shell, program_command_handlers(), std::move(call)));
  EXPECT_EQ(p.get_future().get(), rejected("invalid args `dirty` for command `vmr_set_dirty`: "
                                           "command vmr_set_dirty expected a value for "
                                           "key dirty but the IPC call used a bytes payload"));
}

TEST(BridgeMessages, AreBoundedBeforeTheyAreRead) {
  auto call = command_call_from_message(R"({"cmd":"vmr_set_dirty","args":{"dirty":true}})");
  ASSERT_TRUE(call.has_value()) << call.error();
  EXPECT_EQ(call->name, "vmr_set_dirty");
  // The arguments stay as text at this stage, and args_tree parses them when they are wanted.
  ASSERT_TRUE(call->args_text);
  EXPECT_EQ(call->args_text->text, R"({"dirty":true})");
  EXPECT_EQ(args_tree(*call->args_text).value(), nlohmann::json::parse(R"({"dirty":true})"));
  // A repeated key anywhere: the tree says what the call is, keeping the last value.
  auto repeated = command_call_from_message(R"({"cmd":"x","args":{"a":[{"b":1,"b":2}]},"cmd":"y"})");
  ASSERT_TRUE(repeated.has_value()) << repeated.error();
  EXPECT_EQ(repeated->name, "y");
  // With a repeated key the text is not passed on; the arguments arrive as a parsed tree instead,
  // where "b" is 2.
  EXPECT_FALSE(repeated->args_text);
  EXPECT_EQ(repeated->args, nlohmann::json::parse(R"({"a":[{"b":2}]})"));
  // The first message is 3 MiB of blanks against a limit of 2 MiB. The unfinished one is 11
  // characters long, which is the column its error gives.
  const struct {
    std::string message;
    std::size_t limit;
    std::string refusal;  // its beginning
  } refused[] = {
      {std::string(3u << 20, ' ') + "{}", 2u << 20, "Command message exceeds the 2 MiB limit"},
      {"[1]", kMaxCommandMessageBytes, "Malformed bridge message"},
      {R"({"cmd":1})", kMaxCommandMessageBytes, "Malformed bridge message"},
      {R"({"cmd":"x",)", kMaxCommandMessageBytes,
       "Malformed bridge message: EOF while parsing a value at line 1 column 11"},
      {R"({"args":{}})", kMaxCommandMessageBytes, "Malformed bridge message"},
  };
  for (const auto& r : refused) {
    const auto got = command_call_from_message(r.message, r.limit);
    ASSERT_FALSE(got.has_value()) << r.refusal;
    EXPECT_EQ(got.error(), r.refusal);
  }
  // Arguments whose tree would take some thirty times their text.
  std::string objects = R"({"cmd":"vmr_save_draft_recovery","args":{"snapshot":[{})";
  // This makes 100,001 empty objects in roughly 300 KB of text. The refusal speaks of the tree, so
  // the message had already passed the limit on its length.
  for (int i = 0; i < 100000; ++i) objects += ",{}";
  const auto heavy = command_call_from_message(objects + "]}}");
  ASSERT_FALSE(heavy.has_value());
  EXPECT_TRUE(heavy.error().starts_with("Malformed bridge message: value tree too large for its text"))
      << heavy.error();
}

TEST(InlineCommands, AnswersOfTheShell) {
  testing::TestShell t;
  EXPECT_EQ(t.invoke("vmr_configure_heading_numbering", R"({"config":null})"),
            resolved(R"({"config":null,"success":true})"));
  // The configuration is echoed with its keys sorted. Null is a value it accepts, but leaving the
  // key out is rejected.
  EXPECT_EQ(t.invoke("vmr_configure_heading_numbering", R"({"config":{"z":1,"a":[true]}})"),
            resolved(R"({"config":{"a":[true],"z":1},"success":true})"));
  EXPECT_FALSE(t.invoke("vmr_configure_heading_numbering", "{}").ok);
  EXPECT_EQ(
      t.invoke("vmr_get_projects_dir", "{}"),
      resolved("\"" + std::filesystem::canonical(t.dir.path / "Documents" / "Velmora").string() +
               "\""));
  EXPECT_EQ(t.invoke("vmr_get_plugin_system_status", "{}"),
            resolved(R"({"isSafeMode":false,"isSaferActive":false,"userPluginsDir":")" +
                     (t.dir.path / "data" / "plugins").string() + R"(","builtinPluginsDir":""})"));
  EXPECT_EQ(t.invoke("vmr_minimize_window", "{}"), resolved("null"));
  EXPECT_EQ(t.window.operations(), std::vector<std::string>{"minimize"});
  EXPECT_EQ(t.invoke("vmr_quit_app", "{}"), resolved("null"));
  // The shell records the exit code it was asked for, so the test process carries on.
  EXPECT_EQ(t.quits, std::vector<int>{0});
}

TEST(InlineCommands, PluginStatusFollowsTheSwitchesAndTheStateFile) {
  testing::TempDir dir;
  // The state file has to exist before the shell is built over that directory. Safe mode is asked
  // for by both the switch and the file, so a true answer does not tell which one counted.
  testing::write_text(dir.path / "data" / "plugins_state.json",
                      R"({"safeMode":true,"states":{"a":false}})");
  testing::TestShell safe(
      {"velmora", "--safe-mode"}, std::nullopt,
      {{"VMR_USER_DATA_DIR", (dir.path / "data").string()}, {"SAFER_MODE", "1"}});
  const auto status = safe.invoke("vmr_get_plugin_system_status", "{}");
  EXPECT_TRUE(status.payload.starts_with(R"({"isSafeMode":true,"isSaferActive":true,)"))
      << status.payload;
  auto held = safe.state().plugin_system.lock();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ((*held)->safe_mode, true);
  EXPECT_EQ((*held)->states, (std::map<std::string, bool>{{"a", false}}));
}

TEST(InlineCommands, OfflineUpdateChecksItsPath) {
  testing::TestShell t;
  const auto root = std::filesystem::canonical(t.dir.path / "Documents" / "Velmora");
  testing::write_text(root / "setup.exe", "MZ");
  // Lying inside the projects directory is not enough; this path is refused until the policy names
  // it.
  EXPECT_EQ(t.invoke("vmr_inspect_offline_update",
                     R"({"filePath":")" + (root / "setup.exe").string() + "\"}"),
            rejected("Access denied for update path: " + (root / "setup.exe").string()));
  {
    // The braces release the policy lock before the next call, because the command takes the same
    // lock and would otherwise wait on this test.
    auto policy = t.state().path_policy.lock();
    allow_path(**policy, root / "setup.exe");
  }
  EXPECT_EQ(t.invoke("vmr_inspect_offline_update",
                     R"({"filePath":")" + (root / "setup.exe").string() + "\"}"),
            resolved("null"));
}

TEST(InlineCommands, PoisonedLocksAreReportedByName) {
  testing::TestShell t;
  t.state().path_policy.poison();
  t.state().plugin_system.poison();
  t.state().settings.poison();
  EXPECT_EQ(t.invoke("vmr_get_projects_dir", "{}"), rejected("PathPolicy lock poisoned"));
  // The lock is reported before the path is judged, so "x" gets no denial of its own.
  EXPECT_EQ(t.invoke("vmr_inspect_offline_update", R"({"filePath":"x"})"),
            rejected("PathPolicy lock poisoned"));
  EXPECT_EQ(t.invoke("vmr_get_plugin_system_status", "{}"), rejected("PluginSystem lock poisoned"));
  // The poison check comes before the key rule.
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"","value":"v"})"),
            rejected("Settings lock poisoned"));
  EXPECT_EQ(t.invoke("vmr_read_settings", "{}"), rejected("Settings lock poisoned"));
  // The dirty flag stands outside the three poisoned locks, so this command still succeeds.
  EXPECT_EQ(t.invoke("vmr_set_dirty", R"({"dirty":true})"), resolved(R"({"success":true})"));
}

TEST(AsyncCommands, SystemFontsAreAnsweredFromTheRuntime) {
  testing::TestShell t;
  const auto fonts = t.invoke("vmr_list_system_fonts", "{}");
  ASSERT_TRUE(fonts.ok);
  auto tree = json::parse_value_tree(fonts.payload);
  // Only the shape is checked, since the fonts differ from one machine to another.
  ASSERT_TRUE(tree.has_value() && tree->is_array());
}

}  // namespace
}  // namespace vmr::app
