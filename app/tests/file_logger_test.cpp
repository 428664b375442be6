/*
 * Pins down how a message becomes a stamped line in a dated log file. The clock is a function
 * given to the logger, and its seconds decide both the file's name and the stamp, so the expected
 * text can be written out in full. Cutting of long messages is checked on the formatting function
 * alone, without touching the disk. The last test looks at what setting up a whole shell leaves in
 * its data folder.
 */
#include "vmr/app/file_logger.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

// Times are in UTC. A clock before 1970 is held at the epoch, so -5 gives midnight of 1970-01-01
// and not 23:59:55 of the day before. The other rows take an ordinary second, a leap day and the
// last second of a year.
TEST(FileLogger, LinesByInjectedClock) {
  struct Case {
    std::int64_t seconds;
    std::string file, line;
  } cases[] = {
      {-5, "vmr-1970-01-01.log", "[1970-01-01 00:00:00] [INFO] m\n"},
      {1741208829, "vmr-2025-03-05.log", "[2025-03-05 21:07:09] [INFO] m\n"},
      {951782400, "vmr-2000-02-29.log", "[2000-02-29 00:00:00] [INFO] m\n"},
      {4102444799, "vmr-2099-12-31.log", "[2099-12-31 23:59:59] [INFO] m\n"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each row, in which the logger has to create logs itself.
    testing::TempDir dir;
    FileLogger logger(dir.path / "logs", [&] { return c.seconds; });
    logger.log("INFO", "m");
    EXPECT_EQ(testing::read_text(dir.path / "logs" / c.file), c.line);
  }
}

// A message of any size makes one line of bounded length, cut at a
// character's start and marked with the whole size.
TEST(FileLogger, LongMessagesAreCutWithAMark) {
  const std::string aleph = "\xD7\x90";  // two bytes
  struct Case {
    std::string message;
    std::string kept;  // the message as the line holds it
  } cases[] = {
      {std::string(kMaxLogMessageBytes, 'm'), std::string(kMaxLogMessageBytes, 'm')},
      {std::string(kMaxLogMessageBytes + 1, 'm'),
       std::string(kMaxLogMessageBytes, 'm') + "… [cut: 8193 bytes]"},
      // A character across the limit is left out whole.
      {"x" + [&] {
         // The limit is 8192 bytes, so x and 4096 two-byte letters make 8193. The last letter
         // would straddle the limit, so 4095 letters (8190 bytes) stay and the kept text is 8191
         // bytes long.
         std::string t;
         while (t.size() < kMaxLogMessageBytes) t += aleph;
         return t;
       }(),
       "x" + [&] {
         std::string t;
         while (t.size() + 2 < kMaxLogMessageBytes) t += aleph;
         return t;
       }() + "… [cut: 8193 bytes]"},
      {std::string(15 << 20, 'p'), std::string(kMaxLogMessageBytes, 'p') + "… [cut: 15728640 bytes]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileLogger::line_for(0, "INFO", c.message),
              "[1970-01-01 00:00:00] [INFO] " + c.kept + "\n")
        << c.message.size();
  }
}

// The folder is removed between two calls on the same logger, so a file or folder set up once at
// construction would not be enough. 86400 seconds is the second day, hence 01-02 in the name.
TEST(FileLogger, AppendsAndRecreatesADeletedFolder) {
  testing::TempDir dir;
  FileLogger logger(dir.path / "logs", [] { return std::int64_t{86400}; });
  logger.log("INFO", "one");
  logger.log("WARN", "two");
  const fs::path file = dir.path / "logs" / "vmr-1970-01-02.log";
  EXPECT_EQ(testing::read_text(file),
            "[1970-01-02 00:00:00] [INFO] one\n[1970-01-02 00:00:00] [WARN] two\n");
  fs::remove_all(dir.path / "logs");
  logger.log("INFO", "three");
  EXPECT_EQ(testing::read_text(file), "[1970-01-02 00:00:00] [INFO] three\n");
  EXPECT_EQ(logger.retention_days(), 14u);
}

TEST(FileLogger, SetupWritesOneStartLine) {
  testing::TestShell t;
  const auto logs = t.dir.path / "data" / "logs";
  ASSERT_TRUE(fs::is_directory(logs));
  // The file is taken from the listing because its name depends on the day. The check against the
  // end iterator must come first, as reading through that iterator is undefined.
  auto it = fs::directory_iterator(logs);
  ASSERT_NE(it, fs::directory_iterator());
  const std::string text = testing::read_text(it->path());
  EXPECT_TRUE(text.ends_with("] [INFO] Velmora GTK shell starting\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_FALSE(fs::exists(t.dir.path / "data" / "settings.json"));
}

}  // namespace
}  // namespace vmr::app
