// The reader of files from outside: what it reads, what it refuses at once
// (nothing it is given can make it wait or read without end), and the
// error it answers.
#include "vmr/base/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vmr::base {
namespace {

namespace fs = std::filesystem;
using Kind = ReadFileError::Kind;

// Gives each test its own new directory and removes it afterwards. The members are public because
// the lambdas in the case table call write through a ReadRegularFile reference, which protected
// access would not allow from a derived test class.
class ReadRegularFile : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vmr-read-file-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern must be writable and afterwards holds the
    // directory's real name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // With an error code, a failed removal does not throw out of the teardown.
    fs::remove_all(dir_, ec);
  }
  fs::path write(const char* name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

struct Case {
  const char* name;
  // Makes the file, if the case needs one, in the given directory and returns the path to read. It
  // runs only when the loop reaches its case.
  std::function<fs::path(ReadRegularFile&, const fs::path&)> make;
  std::size_t limit;
  std::optional<std::string> bytes;  // what is read, else the refusal below
  Kind kind = Kind::kSystem;
  // 0 means that the case names no error number, and the loop then skips that comparison.
  int error_number = 0;
};

TEST_F(ReadRegularFile, ReadsRegularFilesAndRefusesTheRestAtOnce) {
  const std::string verse = "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ׃\n";
  const Case cases[] = {
      {"regular", [&](auto& t, auto&) { return t.write("a.txt", verse); }, 4096, verse},
      {"empty", [](auto& t, auto&) { return t.write("e.txt", ""); }, 4096, std::string()},
      {"at the limit", [&](auto& t, auto&) { return t.write("l.txt", verse); }, verse.size(),
       verse},
      {"over the limit", [&](auto& t, auto&) { return t.write("o.txt", verse); },
       verse.size() - 1, std::nullopt, Kind::kTooLarge},
      {"missing", [](auto&, const fs::path& d) { return d / "none"; }, 4096, std::nullopt,
       Kind::kSystem, ENOENT},
      {"directory", [](auto&, const fs::path& d) { return d; }, 4096, std::nullopt,
       Kind::kNotRegularFile, EISDIR},
      {"FIFO without a writer",
       [](auto&, const fs::path& d) {
         // A plain blocking open for reading would wait here for a writer that never comes, and
         // the test would hang.
         const fs::path p = d / "fifo";
         ::mkfifo(p.c_str(), 0600);
         return p;
       },
       4096, std::nullopt, Kind::kNotRegularFile},
      {"device", [](auto&, auto&) { return fs::path("/dev/zero"); }, 4096, std::nullopt,
       Kind::kNotRegularFile},
      {"link to a device",
       [](auto&, const fs::path& d) {
         // The open follows the link, so the file type that counts is the device's.
         const fs::path p = d / "zero";
         fs::create_symlink("/dev/zero", p);
         return p;
       },
       4096, std::nullopt, Kind::kNotRegularFile},
      // Says it is empty, gives more than the limit.
      {"kernel table over the limit", [](auto&, auto&) { return fs::path("/proc/self/mountinfo"); },
       8, std::nullopt, Kind::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.make(*this, dir_);
    const auto read = read_regular_file(path, c.limit);
    if (c.bytes) {
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(*read, *c.bytes);
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, c.kind);
    if (c.error_number != 0) {
      EXPECT_EQ(read.error().error_number, c.error_number);
    }
    // The expected number follows the kind: EFBIG for too large, the case's own number where it
    // names one, such as EISDIR for the directory, and EINVAL for a FIFO or device.
    EXPECT_EQ(error_number_of(read.error()),
              c.kind == Kind::kTooLarge          ? EFBIG
              : c.error_number != 0              ? c.error_number
              : c.kind == Kind::kNotRegularFile ? EINVAL
                                                 : read.error().error_number);
  }
}

// The size from fstat cannot be relied on for such a file, so the reader has to go on until read
// returns 0.
TEST_F(ReadRegularFile, AKernelTableThatReportsNoSizeIsReadToItsEnd) {
  const auto read = read_regular_file("/proc/self/mountinfo", 1 << 20);
  ASSERT_TRUE(read.has_value());
  struct stat st {};
  ASSERT_EQ(::stat("/proc/self/mountinfo", &st), 0);
  // Confirms the premise of the test: the table reports size 0 although it has content.
  EXPECT_EQ(st.st_size, 0);
  // The entry for the root mount has a lone slash between spaces, and the final newline shows that
  // the last line was not cut.
  EXPECT_NE(read->find(" / "), std::string::npos);
  EXPECT_TRUE(read->ends_with('\n'));
}

// However the writer and the reader interleave, the reader ends, and what it
// answers is either a beginning of the file within the limit or too large.
TEST_F(ReadRegularFile, AFileThatGrowsWhileReadIsHeldToTheLimit) {
  constexpr std::size_t kLimit = 1 << 20;
  const std::string chunk(4096, 'x');
  // The file starts one chunk below the limit, at 1044480 bytes. The first appended chunk brings
  // it exactly to 1048576 and the second takes it over, so early rounds may see either answer.
  const fs::path path = write("growing.log", std::string(kLimit - chunk.size(), 'x'));
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    // Append mode keeps the bytes already there. The loop also stops at 64 MiB, which bounds the
    // file if the rounds take long.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // At least two chunks, so the file ends over the limit.
    for (std::size_t written = 0;
         (written < 2 * chunk.size() || !stop) && written < (std::size_t{64} << 20);
         written += chunk.size())
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())).flush();
  });
  for (int round = 0; round < 20; ++round) {
    const auto read = read_regular_file(path, kLimit);
    if (read) {
      EXPECT_LE(read->size(), kLimit);
      // The file holds nothing but x, so another byte here would mean that the reader returned
      // buffer space it had not filled.
      EXPECT_EQ(read->find_first_not_of('x'), std::string::npos);
    } else {
      EXPECT_EQ(read.error().kind, Kind::kTooLarge);
    }
  }
  stop = true;
  writer.join();
  // With the writer joined the size is settled at 1052672 bytes or more, so only one answer is
  // left, and the error must report that size.
  const auto last = read_regular_file(path, kLimit);
  ASSERT_FALSE(last.has_value());
  EXPECT_EQ(last.error().kind, Kind::kTooLarge);
  EXPECT_GT(last.error().size, kLimit);
}

TEST_F(ReadRegularFile, OpensOnlyRegularFilesForStreamingReaders) {
  const fs::path file = write("installer.bin", "MZ");
  // On success the caller owns the descriptor and has to close it; a refusal leaves nothing to
  // close.
  const auto fd = open_regular_file(file);
  ASSERT_TRUE(fd.has_value());
  // A regular file reads as usual despite the open's O_NONBLOCK.
  char two[2];
  EXPECT_EQ(::read(*fd, two, 2), 2);
  ::close(*fd);
  const fs::path fifo = dir_ / "installer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto refused = open_regular_file(fifo);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, Kind::kNotRegularFile);
}

}  // namespace
}  // namespace vmr::base
