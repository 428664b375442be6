// The daily log's sink and the log commands: the cutoff's arithmetic with a
// given clock, and the commands through the dispatcher.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "log_commands.hpp"
#include "vmr/app/file_logger.hpp"
#include "shell_fixture.hpp"
#include "vmr/base/log.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::resolved;

// One second in file time units of 100 nanoseconds.
constexpr std::int64_t kSecond = 10'000'000;

// Sets the entry's own last-write time (a link itself, not its target).
void set_mtime(const fs::path& p, struct timespec when) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  const struct timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::string numbered_lines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// answer the parse still runs and may throw.
std::vector<std::string> answer_lines(testing::TestShell& t) {
  const auto answer = t.invoke("vmr_get_recent_logs", "{}");
  EXPECT_TRUE(answer.ok) << answer.payload;
  return nlohmann::json::parse(answer.payload).get<std::vector<std::string>>();
}

// Nanoseconds are cut to whole units, so 250 become 2. Times before 1970 have negative seconds
// with a positive fraction: -1 s plus 500,000,000 ns is half a second before the epoch.
TEST(log_commands, FileTimesAndCutoffs) {
  const struct {
    struct timespec time;
    std::int64_t units;
  } times[] = {
      {{0, 0}, kUnixEpochFileTime},
      {{1, 250}, kUnixEpochFileTime + kSecond + 2},
      {{-1, 500'000'000}, kUnixEpochFileTime - kSecond / 2},
      {{-11'644'473'600, 0}, 0},  // 1601-01-01
  };
  for (const auto& c : times) EXPECT_EQ(file_time_of(c.time), c.units) << c.time.tv_sec;

  // The clock is a fixed value, so the results do not depend on when the test runs.
  const std::int64_t now = file_time_of({1'800'000'000, 0});
  const struct {
    // Any count of days must give a usable cutoff. 100,000,000 days times 864,000,000,000 units is
    // about 8.6e19, beyond the 9.2e18 that a signed 64-bit number holds. Such counts give the Unix
    // epoch, so that a huge retention keeps files instead of wrapping round to a cutoff that
    // deletes them.
    std::uint64_t days;
    std::int64_t cutoff;
  } cutoffs[] = {
      {14, now - 14 * kFileTimeUnitsPerDay},
      {1, now - kFileTimeUnitsPerDay},
      {1'000'000, kUnixEpochFileTime},                          // before 1601
      {100'000'000, kUnixEpochFileTime},                        // the units overflow
      {std::numeric_limits<std::uint64_t>::max(), kUnixEpochFileTime},  // the seconds overflow
  };
  for (const auto& c : cutoffs) EXPECT_EQ(log_cutoff(now, c.days), c.cutoff) << c.days;
}

TEST(log_commands, CleaningKeepsTheCutoffAndOnlyDeletesLogFiles) {
  testing::TempDir dir;
  const fs::path logs = dir.path / "logs";
  // Only the first two are log files: the extension is compared without regard to case, while
  // "log" and ".log" have no extension at all.
  for (const std::string name : {"vmr-2020-01-01.log", "notes.LOG", "log", "old.txt", ".log"})
    testing::write_text(logs / name, "x\n");
  fs::create_directories(logs / "old.log");
  // The nanoseconds are a multiple of 100, so the conversion to file time loses nothing and the
  // comparison at the exact cutoff is meaningful.
  const struct timespec when {1'600'000'000, 123'456'700};
  // Runs after everything is written, as writing would renew the times. The folder old.log is aged
  // too, so it survives for being a folder and not for being new.
  for (const auto& entry : fs::directory_iterator(logs)) set_mtime(entry.path(), when);
  const std::int64_t at = file_time_of(when);

  EXPECT_EQ(clean_old_logs(logs, at), 0u);  // exactly at the cutoff: kept
  EXPECT_EQ(clean_old_logs(logs, at + 1), 2u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(logs)) left.push_back(entry.path().filename());
  // Directory iteration has no fixed order.
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{".log", "log", "old.log", "old.txt"}));
  EXPECT_EQ(clean_old_logs(dir.path / "missing", at + 1), 0u);
}

// One shell serves all rows, so a retention that is set stays for the rows after it. Files of 20
// and 40 days are both deleted under the default; a retention of 30 deletes only the older.
TEST(log_commands, CleaningUsesTheRetentionUnlessGivenDays) {
  testing::TestShell t;
  const fs::path logs = t.state().logger->logs_dir();
  const std::int64_t now = std::time(nullptr);
  // The name depends only on the age, so each row overwrites files that an earlier row left and
  // the counts do not add up.
  const auto aged = [&](std::int64_t days) {
    const fs::path p = logs / ("aged-" + std::to_string(days) + ".log");
    testing::write_text(p, "x\n");
    set_mtime(p, {static_cast<time_t>(now - days * 86'400), 0});
  };
  // Zero days means "not given" in both commands: it leaves the retention as it was, and cleaning
  // then uses that retention. Days given to the cleaning command beat the retention for that call.
  const struct {
    std::string retention;  // vmr_set_log_retention's args, empty: none
    std::string clean;
    std::string deleted;
  } cases[] = {
      {"", "{}", "2"},
      {"", R"({"days":null})", "2"},
      {"", R"({"days":0})", "2"},
      {R"({"days":30})", "{}", "1"},
      {R"({"days":0})", R"({"days":0})", "1"},  // still 30
      {"", R"({"days":50})", "0"},
      {"", R"({"days":1000000})", "0"},
      {"", R"({"days":10})", "2"},
  };
  for (const auto& c : cases) {
    aged(20);
    aged(40);
    if (!c.retention.empty()) {
      EXPECT_EQ(t.invoke("vmr_set_log_retention", c.retention), resolved("null"));
    }
    EXPECT_EQ(t.invoke("vmr_clean_old_logs", c.clean), resolved(c.deleted))
        << c.retention << ' ' << c.clean;
  }
  // The days passed to cleaning in the later rows have not changed the stored retention.
  EXPECT_EQ(t.state().logger->retention_days(), 30u);
  // Unlike cleaning, setting the retention needs the key, so "{}" is refused.
  for (const std::string bad : {R"({"days":-1})", R"({"days":1.5})", R"({"days":"3"})", "{}"})
    EXPECT_FALSE(t.invoke("vmr_set_log_retention", bad).ok) << bad;
  EXPECT_FALSE(t.invoke("vmr_clean_old_logs", R"({"days":-1})").ok);
}

TEST(log_commands, RecentLinesFromTheNewestFilesBack) {
  testing::TempDir dir;
  const fs::path logs = dir.path / "logs";
  testing::write_text(logs / "vmr-2025-01-01.log", numbered_lines(0, 80));
  testing::write_text(logs / "vmr-2025-01-02.log", numbered_lines(80, 30));
  std::vector<std::string> expected;
  for (int i = 10; i < 110; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(recent_log_lines(logs), expected);

  // A carriage return is dropped only before a line feed. A last line without a line feed counts,
  // and a final line feed opens no further empty line.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } texts[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"", {}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\rb\n", {"a\rb"}},
      {"ok\n\xff\n", {}},  // not UTF-8: the whole file is skipped
  };
  for (const auto& c : texts) {
    // Each text gets its own folder, since files from earlier rows would add their lines.
    testing::TempDir one;
    testing::write_text(one.path / "notes.LOG", c.text);
    testing::write_text(one.path / "log", "not a log file\n");
    fs::create_directories(one.path / "old.log");
    EXPECT_EQ(recent_log_lines(one.path), c.lines) << c.text;
  }
  EXPECT_TRUE(recent_log_lines(dir.path / "missing").empty());
}

// Files of any size give the last lines from their ends alone, and the
// answer holds lines of bounded length.
TEST(log_commands, RecentLinesReadOnlyTheEndsOfLargeFiles) {
  testing::TempDir dir;
  const fs::path logs = dir.path / "logs";
  fs::create_directories(logs);
  // Older: 8 MB of lines, not UTF-8 at its start; only its end is read, so
  // it still gives lines.
  std::string older = "\xFF\xFE broken start\n";
  while (older.size() < (8u << 20)) older += "[2025-01-01 00:00:00] [INFO] a line of the older day\n";
  // These 30 lines are the part of the older file that the answer needs.
  older += numbered_lines(0, 30);
  testing::write_text(logs / "vmr-2025-01-01.log", older);
  // Newer: a sparse 60 GB hole (never read), then one huge line and 69 lines.
  const fs::path newer = logs / "vmr-2025-01-02.log";
  {
    const int fd = ::open(newer.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The leading line feed ends the hole's zero bytes, so the huge line begins cleanly.
    const std::string tail =
        "\n" + std::string(300'000, 'h') + "\n" + numbered_lines(30, 69);
    // Writing at an offset of 60 GB leaves a hole that takes no disk space where the file system
    // supports it. The braces make the shift 64 bits wide; as an int it would overflow.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t{60} << 30),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
  const auto lines = recent_log_lines(logs);
  // 69 short lines and the huge one come from the newer file, which leaves 30 for the older.
  ASSERT_EQ(lines.size(), 100u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i));
  // The cut line still counts as one line, and its note gives the full length.
  EXPECT_EQ(lines[30], std::string(kMaxLogMessageBytes + 64, 'h') + "… [cut: 300000 bytes]");
  // The huge line sits at index 30, so the numbers from here on are one behind the index.
  for (int i = 31; i < 100; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i - 1));
}

TEST(log_commands, RecordsOfEveryLibraryReachTheDaysFileAndTheRecentLines) {
  testing::TestShell t;
  log::write(log::Level::Warn, "vmr_core::transaction", "rolled back");
  const fs::path day =
      t.state().logger->logs_dir() / FileLogger::file_name_for(system_seconds_clock()());
  // Read straight after the write, so the record must have reached the file by the time the write
  // returns.
  const std::string text = testing::read_text(day);
  // The search starts at the bracket that closes the time, as the time itself varies.
  EXPECT_NE(text.find("] [WARN] vmr_core::transaction: rolled back\n"), std::string::npos) << text;
  const auto lines = answer_lines(t);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with("] [WARN] vmr_core::transaction: rolled back")) << lines.back();
}

TEST(log_commands, OpeningTheFolderCreatesItAndHandsItToTheOpener) {
  testing::TestShell t;
  const fs::path logs = t.state().logger->logs_dir();
  // The shell's folder is removed so that the command has to create it again before opening it.
  fs::remove_all(logs);
  EXPECT_EQ(t.invoke("vmr_open_logs_folder", "{}"), resolved("true"));
  EXPECT_TRUE(fs::is_directory(logs));
  EXPECT_EQ(t.opener.opened, std::vector<std::string>{logs.string()});
}

}  // namespace
}  // namespace vmr::app
