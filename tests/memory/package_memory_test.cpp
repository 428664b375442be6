// Packages whose entries would take gigabytes: refused before anything is
// inflated, and a document with one wrong field reported by the direct
// read, without building the value tree of its text.
#include <fstream>
#include <string>

#include "memory_fixture.hpp"
#include "zip_builder.hpp"

namespace vmr::testing {
namespace {

using engine::testing::build_zip;
using engine::testing::Deflater;
using engine::testing::file_entry;
using engine::testing::ZipEntry;
using PackageMemory = MemoryTest;

constexpr std::uint64_t kMiBBytes = std::uint64_t{1} << 20;

TEST_F(PackageMemory, AssetsOverTheTotalLimitAreRefusedBeforeInflating) {
  // Eleven assets of 100 MiB of zeros each, in a package of about a megabyte.
  const auto zeros = Deflater().add(std::string(kMiBBytes, '\0'), 100).finish();
  std::vector<ZipEntry> entries{file_entry("manifest.json", kManifest),
                                file_entry("document.json", small_document("text"))};
  for (int i = 0; i < 11; ++i) {
    ZipEntry asset = file_entry("assets/zeros-" + std::to_string(i), "");
    asset.deflated = zeros;
    entries.push_back(std::move(asset));
  }
  const std::string package = build_zip(entries);
  EXPECT_LT(package.size(), 2 * kMiBBytes);
  const auto file = write("zeros.vmr", package);
  const ChildRun run = probe({"open-package", file.string()});
  ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("Package exceeds total size limit"), std::string::npos) << run.out;
  EXPECT_LT(run.peak_rss_kib, 100 * kMiB);
  RecordProperty("peak_rss_kib", std::to_string(run.peak_rss_kib));

  // Ten of them are within the limit and are read (a gibibyte, less 24 MiB).
  entries.pop_back();
  const auto ten = write("ten.vmr", build_zip(entries));
  const ChildRun read = probe({"open-package", ten.string()});
  EXPECT_EQ(read.exit_code, 0) << read.out.substr(0, 300);
}

// A current document of about 100 MB: almost all of it an undeclared key
// holding empty objects, then a title that is no text.
struct PaddedDocument {
  std::string head;   // up to the padding's elements
  std::string piece;  // a mebibyte of them, given kPieces times
  std::string tail;
  static constexpr int kPieces = 95;
};

PaddedDocument padded_document() {
  const std::string marker = R"("padding":[],)";
  const std::string text = small_document("text", "", marker, "5");
  const std::size_t cut = text.find(marker);
  PaddedDocument d{text.substr(0, cut) + R"("padding":[)", {}, "{}]," + text.substr(cut + marker.size())};
  for (int i = 0; i < 349525; ++i) d.piece += "{},";
  return d;
}

TEST_F(PackageMemory, ADocumentWithOneWrongFieldIsReportedAtTheDirectReadsCost) {
  const PaddedDocument document = padded_document();
  ZipEntry entry = file_entry("document.json", "");
  entry.deflated =
      Deflater().add(document.head).add(document.piece, PaddedDocument::kPieces).add(document.tail).finish();
  const std::uint64_t text_bytes = entry.deflated->size;
  ASSERT_GT(text_bytes, 99'000'000u);
  const auto package = write("wrong.vmr", build_zip({file_entry("manifest.json", kManifest), entry}));
  const auto bare = folder_ / "wrong.json";
  {
    std::ofstream out(bare, std::ios::binary);
    out << document.head;
    for (int i = 0; i < PaddedDocument::kPieces; ++i) out << document.piece;
    out << document.tail;
  }
  // The package reports the field; the bare file, read as the front end's
  // documents are, its one failure text.
  const struct {
    std::filesystem::path file;
    const char* error;
  } cases[] = {
      {package, "Serialization error: invalid type: integer `5`, expected a string at line 1"},
      {bare, "Invalid document JSON: could not parse as DocumentRoot or MultiFlowDocumentState"},
  };
  for (const auto& c : cases) {
    const ChildRun run = probe({"open-package", c.file.string()});
    ASSERT_TRUE(run.exited) << c.file << " killed by signal " << run.signal;
    EXPECT_EQ(run.exit_code, 1) << c.file;
    EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
    EXPECT_LT(static_cast<std::uint64_t>(run.peak_rss_kib) * 1024, 4 * text_bytes) << c.file;
    RecordProperty(c.file.filename().string() + "_peak_rss_kib", std::to_string(run.peak_rss_kib));
  }
}

}  // namespace
}  // namespace vmr::testing
