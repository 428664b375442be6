/*
 * Covers the settings store from its text form up to the commands that change it. Loading filters
 * a file into a map of valid string settings, and a change updates that map and writes it out
 * whole. What loading dropped is therefore lost from the file at the next write. Changes are
 * checked against key, value and file size limits before anything is stored, whereas a failed
 * write leaves the change in memory.
 */
#include "vmr/app/settings_store.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

using testing::rejected;
using testing::resolved;
namespace fs = std::filesystem;

TEST(SettingsFile, LoadKeepsOnlyValidStringMembers) {
  // Bad members are dropped one by one: a number, an empty key and a reserved name go, and "a"
  // stays. Text that is not a single valid JSON object, or holds invalid UTF-8, gives an empty map
  // instead. Of two equal keys the last one counts.
  struct Case {
    std::string text;
    SettingsMap expected;
  } cases[] = {
      {R"({"a":"1","b":2,"":"x","constructor":"y"})", {{"a", "1"}}},
      {R"({"a":"1","a":"2"})", {{"a", "2"}}},
      {R"(["a"])", {}},
      {"null", {}},
      {R"("text")", {}},
      {R"({"a":"1"} x)", {}},
      {"{\"a\":\"\xff\"}", {}},
      {" \n{\"Constructor\":\"ok\"}\t", {{"Constructor", "ok"}}},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::write_text(dir.path / "settings.json", c.text);
    EXPECT_EQ(load_settings_file(dir.path).values, c.expected) << c.text;
  }
  // A folder without a settings file loads as empty settings, not as an error.
  testing::TempDir empty;
  EXPECT_TRUE(load_settings_file(empty.path).values.empty());
}

TEST(SettingsFile, WrittenFormIsExact) {
  EXPECT_EQ(settings_file_text({}), "{}");
  // Keys come out sorted, whatever order they were given in, with two-space indentation and no
  // newline at the end.
  EXPECT_EQ(settings_file_text({{"b", "2"}, {"a", "1"}}), "{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}");
  EXPECT_EQ(settings_file_text({{"k", "\"\\\b\t\n\f\r\x01 שלום"}}),
            "{\n  \"k\": \"\\\"\\\\\\b\\t\\n\\f\\r\\u0001 שלום\"\n}");
}

TEST(SettingsRules, KeyAndValueLimitsInBytes) {
  EXPECT_TRUE(is_allowed_setting_key(std::string(128, 'k')));
  EXPECT_FALSE(is_allowed_setting_key(std::string(129, 'k')));
  // A Hebrew letter takes two bytes in UTF-8, so 64 letters make exactly 128 bytes and pass, while
  // 65 make 130 and fail. Counting characters would let both through.
  std::string hebrew64, hebrew65;
  for (int i = 0; i < 64; ++i) hebrew64 += "א";
  hebrew65 = hebrew64 + "א";
  EXPECT_TRUE(is_allowed_setting_key(hebrew64));
  EXPECT_FALSE(is_allowed_setting_key(hebrew65));
  for (const char* bad : {"", "__proto__", "prototype", "constructor"})
    EXPECT_FALSE(is_allowed_setting_key(bad));
  // Reserved names are matched with their exact case.
  for (const char* ok : {"__Proto__", "Prototype", "CONSTRUCTOR"})
    EXPECT_TRUE(is_allowed_setting_key(ok));
  EXPECT_TRUE(is_allowed_setting_value(std::string(kMaxSettingValueBytes, 'v')));
  EXPECT_FALSE(is_allowed_setting_value(std::string(kMaxSettingValueBytes + 1, 'v')));
}

TEST(SettingsCommands, ChangesAreWrittenAtOnce) {
  testing::TestShell t;
  const fs::path file = t.dir.path / "data" / "settings.json";
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"b","value":"2"})"),
            resolved(R"({"success":true})"));
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"a","value":"1"})"),
            resolved(R"({"success":true})"));
  EXPECT_EQ(testing::read_text(file), "{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}");
  EXPECT_EQ(t.invoke("vmr_read_settings", "{}"), resolved(R"({"a":"1","b":"2"})"));
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"a","value":2})").ok, false);
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"","value":"x"})"),
            rejected("Invalid setting key"));
  const std::string big(kMaxSettingValueBytes + 1, 'v');
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"big","value":")" + big + "\"}"),
            rejected("Invalid setting value"));

  // With the file gone, any write would show. Removing an absent key succeeds without one.
  fs::remove(file);
  EXPECT_EQ(t.invoke("vmr_remove_setting", R"({"key":"absent"})"), resolved(R"({"success":true})"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(t.invoke("vmr_remove_setting", R"({"key":""})"), rejected("Invalid setting key"));
  // Deleting the file did not touch the store, which still holds both settings. This removal
  // writes the remaining map out whole and so brings the file back with "a".
  EXPECT_EQ(t.invoke("vmr_remove_setting", R"({"key":"b"})"), resolved(R"({"success":true})"));
  EXPECT_EQ(testing::read_text(file), "{\n  \"a\": \"1\"\n}");
}

TEST(SettingsCommands, EntriesDroppedAtLoadAreGoneAfterTheNextWrite) {
  testing::TempDir home;
  // At 200 bytes the key is over the limit of 128, so loading drops it, as it drops the number in
  // "count".
  const std::string long_key(200, 'k');
  testing::write_text(home.path / "data" / "settings.json",
                      R"({"keep":"1","count":2,")" + long_key + R"(":"x"})");
  testing::TestShell t({"velmora"}, std::nullopt,
                       {{"VMR_USER_DATA_DIR", (home.path / "data").string()}});
  EXPECT_EQ(t.invoke("vmr_read_settings", "{}"), resolved(R"({"keep":"1"})"));
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"a","value":"2"})"),
            resolved(R"({"success":true})"));
  EXPECT_EQ(testing::read_text(home.path / "data" / "settings.json"),
            "{\n  \"a\": \"2\",\n  \"keep\": \"1\"\n}");
}

TEST(SettingsCommands, BatchIsCheckedInKeyOrderAndStoresAllOrNothing) {
  testing::TestShell t;
  const std::string big(kMaxSettingValueBytes + 1, 'v');
  // Keys are checked in byte order, and '_' (0x5F) sorts before 'a' (0x61). The reserved name is
  // thus reported ahead of the oversized value.
  EXPECT_EQ(t.invoke("vmr_set_settings", R"({"entries":{"a":")" + big + R"(","__proto__":"x"}})"),
            rejected("Invalid setting key: __proto__"));
  // "z" is valid and was sent first, but "a" is checked first and refuses the batch. The empty
  // read below shows that "z" was not stored either.
  EXPECT_EQ(t.invoke("vmr_set_settings", R"({"entries":{"z":"1","a":")" + big + R"("}})"),
            rejected("Invalid setting value for key: a"));
  EXPECT_EQ(t.invoke("vmr_read_settings", "{}"), resolved("{}"));
  EXPECT_FALSE(t.invoke("vmr_set_settings", R"({"entries":{"a":1}})").ok);
  EXPECT_FALSE(t.invoke("vmr_set_settings", R"({"entries":[]})").ok);
  // An empty batch still writes the file, here as an empty object.
  EXPECT_EQ(t.invoke("vmr_set_settings", R"({"entries":{}})"), resolved(R"({"success":true})"));
  EXPECT_EQ(testing::read_text(t.dir.path / "data" / "settings.json"), "{}");
}

TEST(SettingsCommands, FailedWriteKeepsTheChangeInMemory) {
  testing::TestShell t;
  // A folder in the file's place makes the final rename fail, also for root.
  fs::create_directories(t.dir.path / "data" / "settings.json");
  EXPECT_EQ(t.invoke("vmr_set_setting", R"({"key":"a","value":"1"})"),
            rejected("I/O error: Is a directory (os error 21)"));
  EXPECT_EQ(t.invoke("vmr_read_settings", "{}"), resolved(R"({"a":"1"})"));
  // The count includes the settings.json folder itself, so anything that adds entries to the data
  // folder during setup changes this number too.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.dir.path / "data"), fs::directory_iterator()),
            4);  // no temporary file left
}

TEST(SettingsFile, SizeIsTheWrittenLength) {
  // The size limit is measured with settings_file_size, so it has to count escapes exactly, in
  // keys as well as values: \x01 is one byte in memory but six in the file.
  const SettingsMap cases[] = {
      {},
      {{"a", "1"}},
      {{"b", "2"}, {"a", ""}},
      {{"k", "\"\\\b\t\n\f\r\x01\x1f\x7f שלום"}, {"\x02key", "v"}},
  };
  for (const auto& values : cases)
    EXPECT_EQ(settings_file_size(values), settings_file_text(values).size());
}

// The store reads back at most kMaxSettingsFileBytes, so a change that would
// write more is refused whole: the earlier settings stay, in memory and in
// the file, and load again.
TEST(SettingsFile, AChangeTheStoreCouldNotReadBackIsRefused) {
  testing::TempDir dir;
  SettingsStore store = load_settings_file(dir.path);
  const SettingsMap earlier = {{"language", "he"}, {"theme", "dark"}, {"recent", "/a/b.vmr"}};
  ASSERT_TRUE(set_settings(store, earlier));
  const std::string file_before = testing::read_text(store.settings_path);
  const std::string refusal =
      "Settings file would exceed its limit of 268435456 bytes (256 MiB); nothing was changed";

  const std::string big(kMaxSettingValueBytes, 'v');
  SettingsMap batch;  // 136 values of 2 MiB: 285 MB
  for (int i = 0; i < 136; ++i) batch.emplace(fmt::format("big{:03}", i), big);
  // Replaces an earlier setting, so a batch applied in part would show up as a changed theme.
  batch.emplace("theme", "light");
  EXPECT_EQ(set_settings(store, batch).error(), refusal);
  batch.clear();
  EXPECT_EQ(store.values, earlier);
  EXPECT_EQ(testing::read_text(store.settings_path), file_before);
  EXPECT_EQ(load_settings_file(dir.path).values, earlier);

  // One setting at a time: the 128th value of 2 MiB no longer fits. (The
  // store is filled in memory only; nothing is written until the refusal.)
  for (int i = 0; i < 127; ++i) store.values.emplace(fmt::format("big{:03}", i), big);
  // 127 values of 2 MiB leave almost 2 MiB free, enough for the keys, the punctuation and the
  // three earlier settings. With a 128th, the values alone come to 268435456 bytes, exactly the
  // limit, and the rest pushes the file over it.
  ASSERT_LE(settings_file_size(store.values), kMaxSettingsFileBytes);
  const SettingsMap full = store.values;
  EXPECT_EQ(set_setting(store, "one-more", big).error(), refusal);
  EXPECT_EQ(store.values, full);
  EXPECT_EQ(testing::read_text(store.settings_path), file_before);
}

}  // namespace
}  // namespace vmr::app
