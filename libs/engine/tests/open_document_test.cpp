#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "package_fixture.hpp"
#include "vmr/engine/document_text_reader.hpp"
#include "vmr/engine/open_document.hpp"

namespace vmr::engine {
namespace {

std::string outcome(const EngineResult<OpenedDocument>& r) {
  return r ? "ok" : r.error().display();
}

TEST(OpenDocument, SampleWordOnlyExactly) {
  const auto demo = open_package_or_document("--demo", 1);
  ASSERT_TRUE(demo.has_value());
  EXPECT_EQ(demo->document->sections.at(0).flows.at(0).paragraphs.size(), 1u);
  EXPECT_FALSE(demo->package.has_value());
  EXPECT_NE(demo->manifest.document_id, core::format_ulid(demo->document->id));
  EXPECT_EQ(outcome(open_package_or_document("--DEMO", 1)),
            "I/O error: Input file does not exist: --DEMO");
  EXPECT_EQ(outcome(open_package_or_document("x/--demo", 1)),
            "I/O error: Input file does not exist: x/--demo");
}

TEST(OpenDocument, ChoosesTheReaderByNameAndContent) {
  testing::TempFolder folder;
  const std::string document = testing::sample_document_json();
  const std::string package = testing::build_zip(testing::package_entries());
  const auto path = [&](const char* name, std::string_view bytes) {
    return folder.write(name, bytes).string();
  };
  const std::string dir = folder.path().string();
  struct Case {
    std::string path;
    std::string outcome;
  };
  const Case cases[] = {
      {dir + "/absent.json", "I/O error: Input file does not exist: " + dir + "/absent.json"},
      {path("doc.json", document), "ok"},
      {path("doc.JSON", document), "ok"},
      {path("doc.txt", "  \n" + document), "ok"},
      {path("book.vmr", package), "ok"},
      {path("book.json", package),
       "I/O error: Input file is not valid UTF-8: " + dir + "/book.json"},
      {path("bad.json", "{\"id\":1}"),
       "Document parse error: " + std::string(kInvalidDocumentJson)},
      {path("bom.txt", "\xEF\xBB\xBF" + document),
       "Storage error: Failed to open package or document (" + dir +
           "/bom.txt): Zip error: Not a zip archive"},
      {path("empty.vmr", ""), "Storage error: Failed to open package or document (" + dir +
                                  "/empty.vmr): Zip error: Not a zip archive"},
      {path("nomanifest.vmr", testing::build_zip({testing::file_entry("document.json", document)})),
       "Storage error: Failed to open package or document (" + dir +
           "/nomanifest.vmr): Package corrupted or missing required file: Missing manifest.json"},
      {path("new.vmr", testing::build_zip(
                           {testing::file_entry("manifest.json", testing::manifest_json("3.1.0")),
                            testing::file_entry("document.json", document)})),
       "Storage error: Failed to open package or document (" + dir +
           "/new.vmr): Schema version mismatch: expected 1.0.0, found 3.1.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(open_package_or_document(c.path, 1)), c.outcome) << c.path;

  // A FIFO with no writer in a document's or a package's place is refused at
  // once, never waited on.
  const std::string json_fifo = dir + "/pipe.json";
  const std::string package_fifo = dir + "/pipe.vmr";
  ASSERT_EQ(::mkfifo(json_fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(package_fifo.c_str(), 0600), 0);
  EXPECT_EQ(outcome(open_package_or_document(json_fifo, 1)),
            "I/O error: Input file is not a regular file: " + json_fifo);
  EXPECT_EQ(outcome(open_package_or_document(package_fifo, 1)),
            "Storage error: Failed to open package or document (" + package_fifo +
                "): I/O error: Not a regular file");

  // A document file beyond the host's bound is refused before it is read
  // (the file is sparse: nothing of it is written).
  const std::string large = path("large.json", "");
  std::filesystem::resize_file(large, kMaxDocumentTextBytes + 1);
  EXPECT_EQ(outcome(open_package_or_document(large, 1)),
            "I/O error: Document JSON exceeds the 256 MiB limit: " + large);
}

TEST(OpenDocument, PackageGivesItsManifestTwiceAndItsAssets) {
  testing::TempFolder folder;
  const auto file = folder.write(
      "book.vmr", testing::build_zip(
                      testing::package_entries({testing::file_entry("assets/images/a.png", "p")})));
  const auto opened = open_package_or_document(file.string(), 1);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  ASSERT_TRUE(opened->package.has_value());
  EXPECT_EQ(opened->manifest, opened->package->manifest);
  EXPECT_NE(&opened->manifest, &opened->package->manifest);
  EXPECT_EQ(opened->package->assets.count("images/a.png"), 1u);
}

}  // namespace
}  // namespace vmr::engine
