/*
 * Pins the script that hands start-up values to the page, down to its bytes. Most cases cut the
 * JSON object out of the script and compare its text, so member order, escaping and nulls all
 * count. The last case builds a whole test shell to see the values arrive from a settings file and
 * the command line.
 */
#include "vmr/app/bootstrap.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::app {
namespace {

// Cuts at the first ";\n". A line break inside a JSON string is written as an escape, so a
// setting's value cannot end the object early, and whatever tracing appends is left out.
std::string json_part(const std::string& script) {
  const std::string prefix = "window.__VMR_BOOTSTRAP__ = ";
  EXPECT_TRUE(script.starts_with(prefix));
  const auto end = script.find(";\n");
  return script.substr(prefix.size(), end - prefix.size());
}

TEST(Bootstrap, EmptyInputsMatchTheFixtureByteForByte) {
  EXPECT_EQ(bootstrap_script({}), testing::read_text(VMR_TEST_DATA_DIR "/bootstrap_empty.js"));
}

// Byte order puts "B" (0x42) before "b" (0x62), although they were given the other way round.
TEST(Bootstrap, ValuesAreEscapedAndKeysInByteOrder) {
  BootstrapInputs in;
  in.install_language = "he";
  in.startup_file = "C:\\Books\\a.vmr";
  in.settings = {{"b", "quote \" back \\ line\nend"}, {"B", "upper"}, {"hebrew", "שלום"}};
  const std::string json = json_part(bootstrap_script(in));
  EXPECT_NE(json.find(R"("installLanguage":"he","startupFile":"C:\\Books\\a.vmr")"),
            std::string::npos);
  EXPECT_NE(
      json.find(R"("settings":{"B":"upper","b":"quote \" back \\ line\nend","hebrew":"שלום"})"),
      std::string::npos);
  auto tree = json::parse_value_tree(json);
  ASSERT_TRUE(tree.has_value());
  // This is the size of the capability list, so adding or dropping a capability changes the
  // number.
  EXPECT_EQ((*tree)["capabilities"].size(), 57u);
}

// The object's bytes for a table of inputs; the capabilities are those of
// the fixture of empty inputs, the same list whatever the inputs.
TEST(Bootstrap, ObjectsMatchTheirBytes) {
  const std::string empty = json_part(bootstrap_script({}));
  // The tail starts at its comma and runs through the closing brace, so a case's head plus this
  // tail is a whole object.
  const std::string capabilities = empty.substr(empty.find(R"(,"capabilities":)"));
  struct Case {
    const char* name;
    BootstrapInputs inputs;
    const char* head;  // the members before the capabilities
  } cases[] = {
      {"nothing", {}, R"({"platform":"shell","installLanguage":null,"startupFile":null,"settings":{})"},
      {"language only", {"en", std::nullopt, {}, false},
       R"({"platform":"shell","installLanguage":"en","startupFile":null,"settings":{})"},
      {"a Hebrew file and settings",
       {"he", "/home/u/ספרים/בראשית.vmr", {{"zoom", "1.25"}, {"Theme", "dark"}, {"a\\b", "x\"y"}}, false},
       R"({"platform":"shell","installLanguage":"he","startupFile":"/home/u/ספרים/בראשית.vmr",)"
       R"("settings":{"Theme":"dark","a\\b":"x\"y","zoom":"1.25"})"},
      {"control characters", {std::nullopt, "a\tb\x01/", {{"k", "\r\n\b\f"}}, true},
       R"({"platform":"shell","installLanguage":null,"startupFile":"a\tb\u0001/",)"
       R"("settings":{"k":"\r\n\b\f"})"},
  };
  // The last case turns tracing on: the object stays the same, and the script is compared by its
  // beginning because a reporter follows it.
  for (const Case& c : cases) {
    EXPECT_EQ(bootstrap_json(c.inputs), c.head + capabilities) << c.name;
    EXPECT_TRUE(bootstrap_script(c.inputs).starts_with(std::string("window.__VMR_BOOTSTRAP__ = ") + c.head +
                                                       capabilities + ";\n"))
        << c.name;
  }
}

TEST(Bootstrap, TracingAppendsTheReporterOnItsOwnLine) {
  BootstrapInputs in;
  in.tracing = true;
  const std::string script = bootstrap_script(in);
  const std::string plain = bootstrap_script({});
  ASSERT_TRUE(script.starts_with(plain));
  EXPECT_EQ(script[plain.size()], '\n');
  EXPECT_NE(script.find("vmr_report_startup_trace"), std::string::npos);
  EXPECT_NE(script.find("first-contentful-paint"), std::string::npos);
}

TEST(Bootstrap, SetupHandsTheLoadedSettingsAndStartupFile) {
  testing::TempDir dir;
  // Written before the shell is built, because the bootstrap text is already there once the
  // constructor returns. The number under "n" does not reach the page's settings, the switch is
  // not taken for a file, and the upper-case extension is accepted.
  testing::write_text(dir.path / "data" / "settings.json", R"({"theme":"dark","n":2})");
  testing::TestShell t({"velmora", "--safe-mode", "Book.VMR"}, std::nullopt,
                       {{"VMR_USER_DATA_DIR", (dir.path / "data").string()}});
  EXPECT_NE(t.bootstrap.find(R"("startupFile":"Book.VMR","settings":{"theme":"dark"})"),
            std::string::npos)
      << t.bootstrap;
}

}  // namespace
}  // namespace vmr::app
