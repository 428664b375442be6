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
  EXPECT_EQ(word["stylesXml"], "<s/>");
  EXPECT_TRUE(word["footnotesXml"].is_null());
  // The parts came, so neither the bytes nor a second copy of the main part do.
  EXPECT_TRUE(word["text"].is_null());
  EXPECT_TRUE(word["dataBase64"].is_null());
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
                                           {"text", nullptr}})));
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
  // No parts could be read: the page reads the bytes itself.
  EXPECT_EQ(plain["dataBase64"], base64_encode("not a zip"));

  testing::write_text(projects / "empty.md", "");
  const auto empty = nlohmann::json::parse(read(projects / "empty.md").payload);
  EXPECT_EQ(empty["size"], 0);
  EXPECT_EQ(empty["dataBase64"], "");
  EXPECT_TRUE(empty["text"].is_null());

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

// The five parts share one inflation bound: parts that each stay under it but
// together pass it are refused with the decompression error, naming the part
// that passes it; within the bound every part is read, and other entries of
// the archive (pictures) cost nothing.
TEST(ImportZipEntries, PartsShareOneInflationBound) {
  constexpr std::size_t kLimit = 1000;
  const std::string fifth(kLimit / 5 + 1, 'x');
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* refused_at;  // nullptr: read
  };
  const std::vector<Case> cases = {
      {"one part over the bound", {{"word/document.xml", std::string(kLimit + 1, 'x')}},
       "word/document.xml"},
      {"five parts over it together",
       {{"word/document.xml", fifth}, {"word/footnotes.xml", fifth}, {"word/endnotes.xml", fifth},
        {"word/numbering.xml", fifth}, {"word/styles.xml", fifth}},
       "word/styles.xml"},
      {"four parts within it",
       {{"word/document.xml", fifth}, {"word/footnotes.xml", fifth}, {"word/endnotes.xml", fifth},
        {"word/styles.xml", fifth}},
       nullptr},
      {"a large picture beside small parts",
       {{"word/media/image1.png", std::string(4 * kLimit, 'p')}, {"word/document.xml", "<w:document/>"}},
       nullptr},
  };
  for (const auto& c : cases) {
    const auto parts = read_word_parts(make_zip(c.entries), kLimit);
    if (c.refused_at) {
      EXPECT_EQ(parts.error(), std::string("Failed to decompress ") + c.refused_at +
                                   ": the Word parts inflate beyond 1000 bytes")
          << c.label;
    } else {
      ASSERT_TRUE(parts.has_value()) << c.label;
      EXPECT_TRUE((*parts)[0].has_value()) << c.label;
    }
  }
  // The command holds the archive to the real bound: a small file of five
  // parts that inflate past 64 MiB together is refused.
  const auto dir = testing::TempDir();
  const std::string big(kZipPartLimit / 5 + 1, 'x');
  testing::write_text(dir.path / "bomb.docx",
                      make_zip({{"word/document.xml", big}, {"word/footnotes.xml", big},
                                {"word/endnotes.xml", big}, {"word/numbering.xml", big},
                                {"word/styles.xml", big}}));
  EXPECT_EQ(read_import_file_job(dir.path / "bomb.docx").error(),
            "Failed to decompress word/styles.xml: the Word parts inflate beyond 67108864 bytes");
}

// A part that holds a control byte is no XML: it reads as missing, and when
// it is the main part the page gets the bytes to read itself.
TEST(ImportZipEntries, ControlBytesMakeAPartUnreadable) {
  const std::string controls = "<w:document>" + std::string(1000, '\x01') + "</w:document>";
  const std::string zip = make_zip({{"word/document.xml", controls}, {"word/styles.xml", "<s>\t\r\n</s>"}});
  EXPECT_EQ(read_zip_entry_text(zip, "word/document.xml"), std::nullopt);
  EXPECT_EQ(read_zip_entry_text(zip, "word/styles.xml"), "<s>\t\r\n</s>");
}

// However the content escapes in JSON, the answer stays within four times
// what was read and inflated: each file travels once.
TEST(ImportFileBounds, AnswerIsASmallMultipleOfTheFile) {
  const auto dir = testing::TempDir();
  const std::string quotes(200000, '"');
  const std::string backslashes(200000, '\\');
  std::string binary;
  for (int i = 0; i < 200000; ++i) binary += static_cast<char>(i % 7);  // controls escape as six bytes
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t inflated;
  };
  const std::vector<Case> cases = {
      {"quotes.txt", quotes, 0},
      {"binary.md", binary, 0},
      {"hebrew.txt", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \"" + backslashes, 0},
      {"quoted.docx",
       make_zip({{"word/document.xml", "<w:document>" + quotes + "</w:document>"},
                 {"word/styles.xml", backslashes}}),
       quotes.size() + 25 + backslashes.size()},
      {"controls.docx", make_zip({{"word/document.xml", binary}}), binary.size()},
  };
  for (const auto& c : cases) {
    testing::write_text(dir.path / c.name, c.bytes);
    const auto answer = read_import_file_job(dir.path / c.name);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_LE(answer->size(), 4 * (c.bytes.size() + c.inflated) + 512) << c.name;
  }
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
