/*
 * Checks that a font file is read only if it is a regular file within the size cap, both by
 * read_font_file and by a folder scan with register_fonts. The fixture gives each test a folder of
 * its own, which the test fills and TearDown removes. Refusals are told apart by their message.
 */
#include "vmr/typeset/fonts/font_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "vmr/typeset/fonts/font_store.hpp"

namespace vmr::typeset {
namespace {

class FontFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and fixture address together keep tests that run at once in different folders, so
    // that one test's TearDown cannot remove another's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("vmr-font-file-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FontFile, ReadsRegularFilesOnlyAndUpToTheCap) {
  const std::filesystem::path small = dir_ / "small.ttf";
  const char sfnt_start[] = {0, 1, 0, 0, 'r', 'e', 's', 't'};
  std::ofstream(small, std::ios::binary).write(sfnt_start, sizeof sfnt_start);
  const std::filesystem::path fifo = dir_ / "pipe.ttf";
  // Nothing opens the pipe for writing, so a plain open for reading would wait here for good; the
  // FIFO case passes only if the reader does not.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: no disk space is used, yet the size is one byte over the cap.
  const std::filesystem::path huge = dir_ / "huge.ttf";
  std::ofstream(huge, std::ios::binary).put('\0');
  std::filesystem::resize_file(huge, kMaxFontFileBytes + 1);

  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      {"folder", dir_, std::string(kNotARegularFile)},
      {"device", "/dev/zero", std::string(kNotARegularFile)},
      {"FIFO, without blocking", fifo, std::string(kNotARegularFile)},
      {"over the cap", huge, std::string(kFontFileTooLarge)},
      {"missing", dir_ / "missing.ttf", "No such file or directory"},
      {"small", small, ""},
  };
  for (const auto& c : cases) {
    const auto bytes = read_font_file(c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(bytes.has_value()) << c.name << ": " << bytes.error();
      EXPECT_EQ(bytes->size(), 8u) << c.name;
    } else {
      ASSERT_FALSE(bytes.has_value()) << c.name;
      EXPECT_EQ(bytes.error(), c.error) << c.name;
    }
  }
}

TEST_F(FontFile, FolderScanRefusesAnOversizedFontUnread) {
  const std::filesystem::path huge = dir_ / "huge.ttf";
  std::ofstream(huge, std::ios::binary).put('\0');
  std::filesystem::resize_file(huge, kMaxFontFileBytes + 1);
  FontStore store = build_font_store();
  const auto outcomes = register_fonts(store, dir_);
  ASSERT_EQ(outcomes.size(), 1u);
  // The plain string shows that the scan stopped at the size; a FontProbeError would mean that the
  // bytes had gone on to the probe.
  ASSERT_TRUE(std::holds_alternative<std::string>(outcomes[0].outcome));
  EXPECT_EQ(std::get<std::string>(outcomes[0].outcome), kFontFileTooLarge);
}

}  // namespace
}  // namespace vmr::typeset
