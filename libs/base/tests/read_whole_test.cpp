// Reading a descriptor whole: regular files (sized up front, read from the
// current position, or mapped) and pipes (grown as they come), within a limit.
#include "vmr/base/read_whole.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vmr::base {
namespace {

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return text;
}

// A temporary file holding `text`, open for reading at `offset`.
int file_with(const std::string& text, off_t offset = 0) {
  std::FILE* f = std::tmpfile();
  if (!f) return -1;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  const int fd = ::dup(::fileno(f));
  std::fclose(f);
  ::lseek(fd, offset, SEEK_SET);
  return fd;
}

struct Case {
  const char* name;
  std::size_t size;
  std::size_t limit;
  bool too_large;
};

constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
const Case kCases[] = {
    {"empty", 0, kNoLimit, false},
    {"one block", 1000, kNoLimit, false},
    {"exactly the first block", 1 << 16, kNoLimit, false},
    {"many blocks", (3 << 20) + 17, kNoLimit, false},
    {"at the limit", 5000, 5000, false},
    {"one past the limit", 5001, 5000, true},
};

TEST(ReadWhole, RegularFilesAndPipesGiveTheSameBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = pattern(c.size);

    const int fd = file_with(text);
    ASSERT_GE(fd, 0);
    const auto from_file = read_whole(fd, c.limit);
    ::lseek(fd, 0, SEEK_SET);
    const auto mapped = read_whole_text(fd, c.limit);
    // Either way the descriptor is left at the end.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), c.too_large ? 0 : static_cast<off_t>(c.size));
    ::close(fd);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n =
            ::write(ends[1], text.data() + at, std::min<std::size_t>(text.size() - at, 40000));
        if (n <= 0) break;  // the reader gave up at the limit
        at += static_cast<std::size_t>(n);
      }
      ::close(ends[1]);
    });
    const auto from_pipe = read_whole(ends[0], c.limit);
    ::close(ends[0]);
    writer.join();

    for (const auto* read : {&from_file, &from_pipe}) {
      if (c.too_large) {
        ASSERT_FALSE(read->has_value());
        EXPECT_TRUE(read->error().too_large);
      } else {
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ(**read, text);
      }
    }
    if (c.too_large) {
      ASSERT_FALSE(mapped.has_value());
      EXPECT_TRUE(mapped.error().too_large);
    } else {
      ASSERT_TRUE(mapped.has_value());
      EXPECT_EQ(mapped->text(), text);
      EXPECT_EQ(mapped->mapped(), c.size > 0);
    }
  }
}

TEST(ReadWhole, TextReadFromAPipeIsHeldAsRead) {
  // Small enough for the string's own storage: a move must not leave the
  // text pointing into the moved-from one.
  for (const std::size_t size : {std::size_t{5}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    const std::string text = pattern(size);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(ends[1], text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(ends[1]);
    });
    auto read = read_whole_text(ends[0]);
    ::close(ends[0]);
    writer.join();
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->mapped());
    WholeText moved(std::move(*read));
    WholeText assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.text(), text);
  }
}

TEST(ReadWhole, AFileThatSaysItIsEmptyIsStillRead) {
  // The kernel's files report no size and give their bytes when read.
  const int fd = ::open("/proc/self/status", O_RDONLY);
  ASSERT_GE(fd, 0);
  const auto read = read_whole_text(fd);
  ::close(fd);
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->mapped());
  EXPECT_TRUE(read->text().starts_with("Name:"));
}

TEST(ReadWhole, AFileIsReadFromWhereItsDescriptorStands) {
  const std::string text = pattern(200000);
  // Off a page boundary, where a mapping has to start before the position.
  for (const off_t at : {off_t{150000}, off_t{4096 * 37}, off_t{200000}, off_t{250000}}) {
    SCOPED_TRACE(at);
    const std::string rest = text.substr(std::min<std::size_t>(at, text.size()));
    const int fd = file_with(text, at);
    ASSERT_GE(fd, 0);
    const auto read = read_whole(fd, 60000);  // the whole file is over the limit, the rest is not
    ::lseek(fd, at, SEEK_SET);
    const auto mapped = read_whole_text(fd, 60000);
    ::close(fd);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, rest);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->text(), rest);
  }
}

TEST(ReadWhole, AFailedReadGivesTheSystemsError) {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const auto read = read_whole(fd);
  const auto mapped = read_whole_text(fd);
  ::close(fd);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().error_number, EISDIR);
  EXPECT_FALSE(read.error().too_large);
  ASSERT_FALSE(mapped.has_value());
  EXPECT_EQ(mapped.error().error_number, EISDIR);
}

}  // namespace
}  // namespace vmr::base
