#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base64.hpp"
#include "decompress_raw.hpp"
#include "raw_deflate_fixture.hpp"
#include "raw_inflate.hpp"
#include "rename_document.hpp"
#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

using testing::rejected;
using testing::resolved;

std::string args_of(std::string_view key, std::string_view text) {
  return answer_json_value(nlohmann::json{{key, text}});
}

TEST(DecompressRaw, AnswersAndFaults) {
  testing::TestShell t;
  const std::string hello = base64_encode(testing::deflate_raw("hello, world"));
  std::string noisy;
  for (int i = 0; i < 2000; ++i) noisy += static_cast<char>((i * 7919) % 251);
  const std::string cut = testing::deflate_raw(noisy).substr(0, 200);
  struct Case {
    std::string data;
    testing::Answer answer;
  };
  const Case cases[] = {
      {" \t\n" + hello + "\r\n\u3000", resolved(answer_string(base64_encode("hello, world")))},
      {hello.substr(0, 4) + "\n" + hello.substr(4), rejected("Invalid symbol 10, offset 4.")},
      {"", rejected("incomplete deflate stream")},
      {base64_encode(testing::deflate_raw("")), resolved("\"\"")},
      {"////", rejected("corrupt deflate stream")},
      {base64_encode(cut), rejected("incomplete deflate stream")},
      {base64_encode(testing::deflate_raw("hello, world") + "trailing"),
       resolved(answer_string(base64_encode("hello, world")))},
      {"QUJDR", rejected("Invalid input length: 5")},
      {"QQ=", rejected("Invalid padding")},
      {"QUJD=", rejected("Invalid padding")},
      {"QQ", rejected("Invalid padding")},
      {"QQ==QQ==", rejected("Invalid symbol 61, offset 2.")},
      {"Q!R=", rejected("Invalid symbol 33, offset 1.")},
      {"QR==", rejected("Invalid last symbol 0x52 ('R') at offset 1, decoded as 0b00010001.")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.invoke("vmr_decompress_raw", args_of("dataBase64", c.data)), c.answer) << c.data;
  EXPECT_EQ(t.invoke("vmr_decompress_raw", "{}"),
            rejected("invalid args `dataBase64` for command `vmr_decompress_raw`: command "
                     "vmr_decompress_raw missing required key dataBase64"));
}

TEST(DecompressRaw, Base64RoundTripsEveryTailLength) {
  std::string bytes;
  for (int n = 0; n < 8; ++n) {
    const auto decoded = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(decoded.has_value()) << n;
    EXPECT_EQ(*decoded, bytes);
    bytes += static_cast<char>(0xF0 + n);
  }
}

TEST(DecompressRaw, OutputIsBoundedAtSixtyFourMebibytes) {
  const std::string exact = testing::deflate_raw(std::string(kInflateLimit, 'z'));
  const auto whole = inflate_raw(exact);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), kInflateLimit);
  const auto over = inflate_raw(testing::deflate_raw(std::string(kInflateLimit + 1, 'z')));
  EXPECT_EQ(over, std::unexpected(std::string("inflated data exceeds 67108864 bytes")));
  EXPECT_EQ(decompress_raw_job(base64_encode(exact)).value().size(), (kInflateLimit + 2) / 3 * 4);
}

struct RenameFixture : ::testing::Test {
  testing::TestShell t;
  std::filesystem::path projects;
  void SetUp() override { projects = t.projects(); }
  testing::Answer rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return t.invoke(
        "vmr_rename_document_file",
        answer_json_value({{"payload", {{"oldPath", from.string()}, {"newPath", to.string()}}}}));
  }
};

TEST_F(RenameFixture, AnswersByteForByte) {
  const auto a = projects / "a.vmr";
  const auto b = projects / "b.vmr";
  EXPECT_EQ(rename(a, b), resolved(R"({"error":"Source file does not exist","success":false})"));
  testing::write_text(a, "A");
  testing::write_text(b, "B");
  EXPECT_EQ(rename(a, b), resolved(R"({"error":"TARGET_EXISTS","success":false})"));
  std::filesystem::remove(b);
  EXPECT_EQ(rename(a, b),
            resolved(answer_json_value({{"filePath", b.string()}, {"success", true}})));
  EXPECT_EQ(testing::read_text(b), "A");
  EXPECT_FALSE(std::filesystem::exists(a));
  // The same path renames onto itself.
  EXPECT_EQ(rename(b, b),
            resolved(answer_json_value({{"filePath", b.string()}, {"success", true}})));
}

TEST_F(RenameFixture, ArgumentsBeforePathChecks) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"payload":[]})", "Missing oldPath"},
      {R"({"payload":{"oldPath":1,"newPath":"/x"}})", "Missing oldPath"},
      {R"({"payload":{"oldPath":"/etc/passwd"}})", "Missing newPath"},
      {R"({"payload":{"oldPath":"/etc/passwd","newPath":null}})", "Missing newPath"},
      {R"({"payload":{"oldPath":"/etc/passwd","newPath":"/etc/group"}})",
       "Access denied for path: /etc/passwd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.invoke("vmr_rename_document_file", c.args), rejected(c.error)) << c.args;
  testing::write_text(projects / "a.vmr", "A");
  EXPECT_EQ(rename(projects / "a.vmr", "/etc/x.vmr"),
            rejected("Access denied for path: /etc/x.vmr"));
}

TEST_F(RenameFixture, TargetCreatedAfterTheTestIsNotReplaced) {
  const auto a = projects / "a.vmr";
  const auto b = projects / "b.vmr";
  testing::write_text(a, "A");
  const auto answer = rename_document_file_job(a, b, [&] { testing::write_text(b, "theirs"); });
  EXPECT_EQ(answer, R"({"error":"TARGET_EXISTS","success":false})");
  EXPECT_EQ(testing::read_text(b), "theirs");
  EXPECT_EQ(testing::read_text(a), "A");
}

TEST(DraftRecovery, SaveLoadClear) {
  testing::TestShell t;
  const auto path = t.state().draft_recovery_path;
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"), resolved("null"));
  EXPECT_EQ(t.invoke("vmr_clear_draft_recovery", "{}"), resolved(R"({"success":true})"));
  EXPECT_EQ(t.invoke("vmr_save_draft_recovery", R"({"snapshot":{"b":1,"a":[1, 2]}})"),
            resolved(R"({"success":true})"));
  EXPECT_EQ(testing::read_text(path), R"({"a":[1,2],"b":1})");
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"), resolved(R"({"a":[1,2],"b":1})"));
  EXPECT_EQ(t.invoke("vmr_save_draft_recovery", R"({"snapshot":null})"),
            resolved(R"({"success":true})"));
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"), resolved("null"));
  EXPECT_EQ(t.invoke("vmr_clear_draft_recovery", "{}"), resolved(R"({"success":true})"));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(t.invoke("vmr_save_draft_recovery", "{}").ok, false);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DraftRecovery, UnreadableDrafts) {
  testing::TestShell t;
  const auto path = t.state().draft_recovery_path;
  testing::write_text(path, "[1] \n\t");
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"), resolved("[1]"));
  testing::write_text(path, "[1] x");
  const auto trailing = t.invoke("vmr_load_draft_recovery", "{}");
  EXPECT_FALSE(trailing.ok);
  EXPECT_NE(trailing.payload.find(" at line 1 column 5"), std::string::npos) << trailing.payload;
  testing::write_text(path, "");
  EXPECT_FALSE(t.invoke("vmr_load_draft_recovery", "{}").ok);
  testing::write_text(path, std::string("\xFF\xFE[\0]\0", 6));
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"),
            rejected("stream did not contain valid UTF-8"));
  // Larger than any message that could have saved it: refused unread (the
  // file is sparse, so the test writes nothing of it).
  testing::write_text(path, "");
  std::filesystem::resize_file(path, kMaxCommandMessageBytes + 1);
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"),
            rejected("Draft recovery file exceeds the 512 MiB limit"));
  // A FIFO in the draft's place, with no writer: answered at once, unread.
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"),
            rejected("Draft recovery file is not a regular file: " + path.string()));
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  EXPECT_EQ(t.invoke("vmr_load_draft_recovery", "{}"),
            rejected("Draft recovery file is not a regular file: " + path.string()));
  EXPECT_EQ(t.invoke("vmr_clear_draft_recovery", "{}"), resolved(R"({"success":true})"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  const auto save = t.invoke("vmr_save_draft_recovery", R"({"snapshot":1})");
  EXPECT_FALSE(save.ok);
  EXPECT_EQ(save.payload.rfind("I/O error: ", 0), 0u) << save.payload;
}

}  // namespace
}  // namespace vmr::app
