#include "import_file.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "base64.hpp"
#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::rejected;

// A ZIP archive of the given entries, Deflate-compressed.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto dir = fs::temp_directory_path() / ("vmr-zip-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto file = dir / "a.zip";
  fs::remove(file);
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
    const auto index = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  zip_close(zip);
  std::string bytes = testing::read_text(file);
  fs::remove_all(dir);
  return bytes;
}

struct ImportFixture : ::testing::Test {
  testing::TestShell t;
  fs::path projects;
  void SetUp() override { projects = t.projects(); }
  testing::Answer read(const fs::path& p) {
    return t.invoke("vmr_read_import_file", answer_json_value({{"filePath", p.string()}}));
  }
};

TEST_F(ImportFixture, KindsAndAnswers) {
  const std::string docx =
      make_zip({{"word/document.xml", "<w:document/>"}, {"word/styles.xml", "<s/>"}});
  const std::string hebrew_zip_text =
      "הקובץ הוא ארכיון zip ולא מסמך טקסט. אם זו חבילת פרויקט (.vmr), השתמש בפתיחת פרויקט.";
  testing::write_text(projects / "Book.DOCX", docx);
  const auto word = nlohmann::json::parse(read(projects / "Book.DOCX").payload);
  EXPECT_EQ(word["isBinary"], true);
  EXPECT_EQ(word["docxXml"], "<w:document/>");
  EXPECT_EQ(word["text"], word["docxXml"]);
  EXPECT_EQ(word["stylesXml"], "<s/>");
  EXPECT_TRUE(word["footnotesXml"].is_null());
  EXPECT_EQ(word["dataBase64"], base64_encode(docx));
  EXPECT_EQ(word["size"], docx.size());

  testing::write_text(projects / "notes.docx.txt",
                      "a\xE2\x82"
                      "A");
  EXPECT_EQ(
      read(projects / "notes.docx.txt"),
      testing::resolved(answer_json_value({{"dataBase64", base64_encode("a\xE2\x82"
                                                                        "A")},
                                           {"docxXml", nullptr},
                                           {"endnotesXml", nullptr},
                                           {"fileName", "notes.docx.txt"},
                                           {"filePath", (projects / "notes.docx.txt").string()},
                                           {"footnotesXml", nullptr},
                                           {"isBinary", false},
                                           {"numberingXml", nullptr},
                                           {"size", 4},
                                           {"stylesXml", nullptr},
                                           {"text",
                                            "a\xEF\xBF\xBD"
                                            "A"}})));
  const auto order = read(projects / "notes.docx.txt").payload;
  EXPECT_LT(order.find("\"dataBase64\""), order.find("\"docxXml\""));
  EXPECT_LT(order.find("\"stylesXml\""), order.find("\"text\""));

  for (const char* name : {"a.zip", "b.vmr", ".docx"}) {
    testing::write_text(projects / name, docx);
    EXPECT_EQ(read(projects / name), rejected(hebrew_zip_text)) << name;
  }
  testing::write_text(projects / "plain.docx", "not a zip");
  const auto plain = nlohmann::json::parse(read(projects / "plain.docx").payload);
  EXPECT_EQ(plain["isBinary"], true);
  EXPECT_TRUE(plain["docxXml"].is_null() && plain["text"].is_null());

  testing::write_text(projects / "empty.md", "");
  const auto empty = nlohmann::json::parse(read(projects / "empty.md").payload);
  EXPECT_EQ(empty["size"], 0);
  EXPECT_EQ(empty["dataBase64"], "");
  EXPECT_EQ(empty["text"], "");

  fs::create_directories(projects / "folder.md");
  EXPECT_EQ(read(projects / "folder.md"),
            rejected("Import file does not exist: " + (projects / "folder.md").string()));
  EXPECT_EQ(read("/etc/passwd"), rejected("Access denied for path: /etc/passwd"));
}

TEST(ImportZipEntries, UnreadablePartsGiveNothing) {
  const std::string utf16("\xFF\xFE<\0a\0>\0", 8);
  const std::string zip = make_zip({{"word/document.xml", "<d/>"}, {"word/styles.xml", utf16}});
  EXPECT_EQ(read_zip_entry_text(zip, "word/document.xml"), "<d/>");
  EXPECT_EQ(read_zip_entry_text(zip, "WORD/document.xml"), std::nullopt);
  EXPECT_EQ(read_zip_entry_text(zip, "word/styles.xml"), std::nullopt);
  EXPECT_EQ(read_zip_entry_text(zip, "word/document.xml", 3), std::nullopt);
  EXPECT_EQ(read_zip_entry_text(zip, "word/document.xml", 4), "<d/>");
  // A flipped byte in the entry's data fails its CRC-32 or its inflation.
  std::string damaged = zip;
  damaged[30 + std::string("word/document.xml").size() + 1] ^= 0x55;
  EXPECT_EQ(read_zip_entry_text(damaged, "word/document.xml"), std::nullopt);
  EXPECT_EQ(read_zip_entry_text("not a zip", "word/document.xml"), std::nullopt);
}

TEST(ImportZipEntries, WordPartOverTheBoundIsNull) {
  const auto dir = testing::TempDir();
  const std::string docx = make_zip(
      {{"word/document.xml", std::string(kZipPartLimit + 1, 'x')}, {"word/styles.xml", "<s/>"}});
  testing::write_text(dir.path / "big.docx", docx);
  const auto answer = nlohmann::json::parse(read_import_file_job(dir.path / "big.docx").value());
  EXPECT_TRUE(answer["docxXml"].is_null());
  EXPECT_TRUE(answer["text"].is_null());
  EXPECT_EQ(answer["stylesXml"], "<s/>");
}

// A FIFO or a device would block or never end: each is refused at once, and
// a file over the bound is refused before it is read.
TEST(ImportFileBounds, OnlyRegularFilesWithinTheLimit) {
  const auto dir = testing::TempDir();
  const fs::path fifo = dir.path / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_import_file_job(fifo).error(),
            "Import file is not a regular file: " + fifo.string());
  EXPECT_EQ(read_import_file_job("/dev/zero").error(),
            "Import file is not a regular file: /dev/zero");

  const fs::path big = dir.path / "big.md";
  testing::write_text(big, "");
  fs::resize_file(big, kImportFileLimit + 1);  // sparse: nothing is written
  EXPECT_EQ(read_import_file_job(big).error(),
            "Import file is larger than the limit of 67108864 bytes (64 MiB): " + big.string());
}

}  // namespace
}  // namespace vmr::app
