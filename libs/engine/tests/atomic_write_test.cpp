/*
 * Checks atomic replacement against a real file system, both in one call and through
 * AtomicFileWriter. Each test works in its own TempDir and looks at two things after a save: the
 * bytes of the target and the number of entries in its folder. The count is what reveals a
 * temporary file left behind.
 */
#include "vmr/engine/atomic_write.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  // mkdtemp writes the chosen name over the X characters, so it needs a mutable string.
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vmr-atomic-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test that stops early may leave the folder read-only, and its contents could then not be
    // removed.
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicWrite, CreatesFolderChainAndReplacesTarget) {
  TempDir dir;
  const fs::path target = dir.path / "a" / "b" / "book.pdf";
  ASSERT_TRUE(write_file_atomically(target, "first").has_value());
  EXPECT_EQ(read_file(target), "first");
  // Empty content is a valid save and must replace the old bytes, not be skipped.
  ASSERT_TRUE(write_file_atomically(target, "").has_value());
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(entries(target.parent_path()), 1u);  // no temporary file left
}

TEST(AtomicWrite, ReadOnlyFolderFailsWithIoAndLeavesTarget) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  const fs::path target = dir.path / "settings.json";
  ASSERT_TRUE(write_file_atomically(target, "old").has_value());
  // Taking write permission from the folder, not the file, blocks the creation of the temporary
  // beside a target that is itself writable.
  fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
  const auto r = write_file_atomically(target, "new");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "I/O error: Permission denied (os error 13)");
  fs::permissions(dir.path, fs::perms::owner_all);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(entries(dir.path), 1u);
}

TEST(AtomicWrite, FailedRenameRemovesTheTemporaryFile) {
  TempDir dir;
  // A folder in the target's place lets the save get as far as the rename, which cannot put a file
  // over a folder. The single entry counted below is that folder.
  fs::create_directories(dir.path / "target");
  const auto r = write_file_atomically(dir.path / "target", "bytes");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "I/O error: Is a directory (os error 21)");
  EXPECT_EQ(entries(dir.path), 1u);
}

// A file written piece by piece replaces the target only when committed; one
// given up leaves the target and no temporary file.
TEST(AtomicWrite, AFileWrittenInPiecesAppearsWholeAtTheCommit) {
  TempDir dir;
  const fs::path target = dir.path / "book.pdf";
  ASSERT_TRUE(write_file_atomically(target, "old").has_value());
  {
    auto file = AtomicFileWriter::open(target);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->write("%PDF"));
    EXPECT_TRUE(file->write("-1.3"));
    EXPECT_EQ(read_file(target), "old");
    // The target and the uncommitted temporary beside it.
    EXPECT_EQ(entries(dir.path), 2u);
    ASSERT_TRUE(file->commit().has_value());
  }
  EXPECT_EQ(read_file(target), "%PDF-1.3");
  EXPECT_EQ(entries(dir.path), 1u);
  {
    // Leaving this scope without a commit must remove the temporary.
    auto given_up = AtomicFileWriter::open(target);
    ASSERT_TRUE(given_up.has_value());
    given_up->write("half a file");
  }
  EXPECT_EQ(read_file(target), "%PDF-1.3");
  EXPECT_EQ(entries(dir.path), 1u);
}

}  // namespace
}  // namespace vmr::engine
