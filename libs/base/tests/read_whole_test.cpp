// Reading a descriptor whole: regular files (sized up front, read from the
// current position) and pipes (grown as they come), within a limit.
#include "vmr/base/read_whole.hpp"

#include <fcntl.h>
#include <unistd.h>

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
  }
}

TEST(ReadWhole, AFileIsReadFromWhereItsDescriptorStands) {
  const std::string text = pattern(200000);
  const int fd = file_with(text, 150000);
  ASSERT_GE(fd, 0);
  const auto read = read_whole(fd, 60000);  // the whole file is over the limit, the rest is not
  ::close(fd);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, text.substr(150000));
}

TEST(ReadWhole, AFailedReadGivesTheSystemsError) {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const auto read = read_whole(fd);
  ::close(fd);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().error_number, EISDIR);
  EXPECT_FALSE(read.error().too_large);
}

}  // namespace
}  // namespace vmr::base
