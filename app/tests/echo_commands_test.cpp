// The outside opener, the program's facts and the echo commands, through the
// dispatcher.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

using testing::rejected;
using testing::resolved;

TEST(echo_commands, AnswerTheArgumentAsRead) {
  testing::TestShell t;
  const struct {
    std::string command, args, answer;
  } cases[] = {
      {"vmr_recalculate_heading_numbers", "{}", R"({"payload":null,"success":true})"},
      {"vmr_recalculate_heading_numbers", R"({"payload":null})", R"({"payload":null,"success":true})"},
      {"vmr_recalculate_heading_numbers", R"({"payload":[1,{"b":2,"a":1}]})",
       R"({"payload":[1,{"a":1,"b":2}],"success":true})"},
      {"vmr_send_command", R"({"cmd":{"z":{"y":[[[]]]},"a":"x"}})",
       R"({"cmd":{"a":"x","z":{"y":[[[]]]}},"success":true})"},
      {"vmr_send_command", R"({"cmd":null})", R"({"cmd":null,"success":true})"},
      {"vmr_delete_heading", R"({"payload":"h1"})", R"({"payload":"h1","success":true})"},
      {"vmr_insert_heading", R"({"payload":1.5})", R"({"payload":1.5,"success":true})"},
      {"vmr_reorder_heading", R"({"payload":{"from":0,"to":2}})",
       R"({"payload":{"from":0,"to":2},"success":true})"},
      {"vmr_configure_heading_numbering", R"({"config":{"z":1,"a":[true]}})",
       R"({"config":{"a":[true],"z":1},"success":true})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.invoke(c.command, c.args), resolved(c.answer)) << c.command << ' ' << c.args;
  for (const std::string command : {"vmr_send_command", "vmr_delete_heading", "vmr_insert_heading",
                                    "vmr_reorder_heading", "vmr_configure_heading_numbering"})
    EXPECT_FALSE(t.invoke(command, "{}").ok) << command;
}

TEST(echo_commands, OpenExternalOpensOnlyWebAndMailAddressesTrimmed) {
  const struct {
    std::string url;
    std::optional<std::string> opened;  // none: refused
  } cases[] = {
      {" https://x ", "https://x"},
      {"\u00A0\thttp://example.org/a b\u3000", "http://example.org/a b"},
      {"mailto:a@b", "mailto:a@b"},
      {"HTTPS://x", std::nullopt},
      {"file:///x", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"tel:123", std::nullopt},
  };
  for (const auto& c : cases) {
    testing::TestShell t;
    nlohmann::json args{{"url", c.url}};
    const auto answer = t.invoke("vmr_open_external", args.dump());
    if (c.opened) {
      EXPECT_EQ(answer, resolved("null")) << c.url;
      EXPECT_EQ(t.opener.opened, std::vector<std::string>{*c.opened}) << c.url;
    } else {
      EXPECT_EQ(answer, rejected("Blocked unsupported external URL scheme")) << c.url;
      EXPECT_TRUE(t.opener.opened.empty()) << c.url;
    }
  }
}

TEST(echo_commands, OpenExternalRejectsWithTheOpenersText) {
  struct FailingOpener final : Opener {
    Status open_url(std::string_view) override { return std::unexpected("no handler"); }
    Status open_folder(const std::filesystem::path&) override { return {}; }
  } failing;
  testing::TestShell t;
  t.shell.opener = &failing;
  EXPECT_EQ(t.invoke("vmr_open_external", R"({"url":"https://x"})"), rejected("no handler"));
}

TEST(echo_commands, StartupFileStaysAndAppInfoInOrder) {
  testing::TestShell t({"velmora", "--safe-mode", "Book.vmr"});
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(t.invoke("vmr_get_startup_file", "{}"), resolved(R"("Book.vmr")"));
  testing::TestShell none;
  EXPECT_EQ(none.invoke("vmr_get_startup_file", "{}"), resolved("null"));
  EXPECT_EQ(t.invoke("vmr_get_app_info", "{}"),
            resolved(R"({"version":"0.37.0","name":"Velmora","repoUrl":"https://github.com/velmora/velmora"})"));
}

}  // namespace
}  // namespace vmr::app
