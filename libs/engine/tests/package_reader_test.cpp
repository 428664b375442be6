#include <gtest/gtest.h>

#include "package_archive.hpp"
#include "package_fixture.hpp"
#include "vmr/engine/package_reader.hpp"

namespace vmr::engine {
namespace {

using testing::build_zip;
using testing::file_entry;
using testing::package_entries;
using testing::ZipEntry;

std::string outcome(const StorageResult<PackageContents>& r) {
  return r ? "ok" : r.error().display();
}

ZipEntry with(ZipEntry e, void (*change)(ZipEntry&)) {
  change(e);
  return e;
}

TEST(PackageReader, HostileArchivesAreRefusedWithTheirTexts) {
  const PackageLimits small{8, 10000, 12000};
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* display;
  };
  const std::string big(7000, 'x');
  const Case cases[] = {
      {"too many entries",
       package_entries({file_entry("assets/1", ""), file_entry("assets/2", ""),
                        file_entry("assets/3", ""), file_entry("assets/4", ""),
                        file_entry("assets/5", ""), file_entry("assets/6", ""),
                        file_entry("assets/7", "")}),
       "Package corrupted or missing required file: Package has too many entries (9)"},
      {"declared size over the limit, before the manifest",
       {with(file_entry("x/y", "small"), [](ZipEntry& e) { e.declared_size = 10001; })},
       "Package corrupted or missing required file: Entry x/y exceeds max size limit"},
      {"inflates past its declared size",
       package_entries({with(file_entry("assets/bomb", std::string(50000, 'a')),
                             [](ZipEntry& e) { e.declared_size = 10; })}),
       "Package corrupted or missing required file: Entry assets/bomb exceeds max size limit"},
      {"total over the limit",
       package_entries({file_entry("assets/a", big), file_entry("previews/b", big)}),
       "Package corrupted or missing required file: Package exceeds total size limit"},
      {"declared total over the limit, before the manifest is read",
       {file_entry("assets/a", big), file_entry("previews/b", big)},
       "Package corrupted or missing required file: Package exceeds total size limit"},
      {"declared sizes of other entries are not counted",
       {file_entry("other/a", big), file_entry("assets/", ""), file_entry("previews/b", big)},
       "Package corrupted or missing required file: Missing manifest.json"},
      {"symbolic link",
       package_entries({with(file_entry("assets/link", "/etc/passwd"),
                             [](ZipEntry& e) { e.external = 0120777u << 16; })}),
       "Package corrupted or missing required file: Symbolic link in zip: assets/link"},
      {"missing manifest",
       {file_entry("document.json", "{}")},
       "Package corrupted or missing required file: Missing manifest.json"},
      {"missing document",
       {file_entry("manifest.json", testing::manifest_json())},
       "Package corrupted or missing required file: Missing document.json"},
      {"encrypted document",
       {file_entry("manifest.json", testing::manifest_json()),
        with(file_entry("document.json", "{}"), [](ZipEntry& e) { e.encrypted = true; })},
       "Package corrupted or missing required file: document.json is encrypted"},
      {"encrypted manifest",
       {with(file_entry("manifest.json", testing::manifest_json()),
             [](ZipEntry& e) { e.encrypted = true; }),
        file_entry("document.json", "{}")},
       "Package corrupted or missing required file: manifest.json is encrypted"},
      {"manifest of a newer major version",
       {file_entry("manifest.json", testing::manifest_json("2.0.0")),
        file_entry("document.json", testing::sample_document_json())},
       "Schema version mismatch: expected 1.0.0, found 2.0.0"},
      {"manifest version of two parts, not padded",
       {file_entry("manifest.json", testing::manifest_json("1.0")),
        file_entry("document.json", testing::sample_document_json())},
       "Schema version mismatch: expected x.y.z format, found 1.0"},
      {"manifest that is no manifest",
       {file_entry("manifest.json", "[]"), file_entry("document.json", "{}")},
       "Serialization error: invalid length 0, expected struct VmrManifest with 10 elements at "
       "line 1 column 2"},
      {"document of an older schema nested deeper than 128",
       {file_entry("manifest.json", testing::manifest_json("0.9.0")),
        file_entry("document.json", std::string(129, '[') + std::string(129, ']'))},
       "Serialization error: recursion limit exceeded at line 1 column 128"},
      // The direct read's error: the migration could not read it otherwise.
      {"document of the current schema nested deeper than 128",
       {file_entry("manifest.json", testing::manifest_json()),
        file_entry("document.json", std::string(129, '[') + std::string(129, ']'))},
       "Serialization error: invalid type: sequence, expected a string at line 1 column 1"},
      {"document not UTF-8",
       {file_entry("manifest.json", testing::manifest_json()),
        file_entry("document.json", "{\"\xff\"}")},
       "Package corrupted or missing required file: document.json is not valid UTF-8"},
      {"two entries of one name",
       package_entries({file_entry("assets/a", "1"), file_entry("assets/a", "2")}),
       "Zip error: File already exists"},
      {"encrypted entry fails even where it would be skipped",
       package_entries({with(file_entry("other/x", "x"), [](ZipEntry& e) { e.encrypted = true; })}),
       "Zip error: No password provided"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(read_package_bytes(build_zip(c.entries), small)), c.display) << c.what;
}

TEST(PackageReader, EntryCountAndSizesAtTheProgramsLimits) {
  std::vector<ZipEntry> entries = package_entries();
  while (entries.size() < 100000)
    entries.push_back(with(ZipEntry{}, [](ZipEntry& e) {
      static int n = 0;
      e.name = "previews/" + std::to_string(n++);
    }));
  EXPECT_EQ(outcome(read_package_bytes(build_zip(entries))), "ok");
  entries.push_back(file_entry("assets/one-too-many", ""));
  EXPECT_EQ(outcome(read_package_bytes(build_zip(entries))),
            "Package corrupted or missing required file: Package has too many entries (100001)");

  auto at_limit = package_entries({file_entry("assets/big", "x")});
  at_limit.back().declared_size = 104857600;
  // Passes the limits pass; the content, shorter than declared, then fails its check.
  EXPECT_NE(outcome(read_package_bytes(build_zip(at_limit))),
            "Package corrupted or missing required file: Entry assets/big exceeds max size limit");
  at_limit.back().declared_size = 104857601;
  EXPECT_EQ(outcome(read_package_bytes(build_zip(at_limit))),
            "Package corrupted or missing required file: Entry assets/big exceeds max size limit");
}

TEST(PackageReader, AnEntryIsInflatedToItsDeclaredSizeAtMost) {
  // Declared as empty, it would inflate to 50 MiB: refused at its first byte.
  testing::Deflater zeros;
  auto bomb = package_entries({file_entry("assets/bomb", "")});
  bomb.back().deflated = zeros.add(std::string(1 << 20, '\0'), 50).finish();
  bomb.back().declared_size = 0;
  EXPECT_EQ(outcome(read_package_bytes(build_zip(bomb))),
            "Package corrupted or missing required file: Entry assets/bomb exceeds max size limit");
  bomb.back().declared_size = 50u << 20;
  EXPECT_EQ(outcome(read_package_bytes(build_zip(bomb))), "ok");
  // The document's text as well.
  auto document = package_entries();
  document[1].declared_size = document[1].data.size() - 1;
  EXPECT_EQ(outcome(read_package_bytes(build_zip(document))),
            "Package corrupted or missing required file: Entry document.json exceeds max size limit");
}

TEST(PackageReader, TotalSizeLimitIsInclusive) {
  const PackageLimits limits{100, 100000, 2000};
  const auto entries = [](std::size_t second) {
    return package_entries({file_entry("assets/a", std::string(1000, 'a')),
                            file_entry("previews/b", std::string(second, 'b'))});
  };
  EXPECT_EQ(outcome(read_package_bytes(build_zip(entries(1000)), limits)), "ok");
  EXPECT_EQ(outcome(read_package_bytes(build_zip(entries(1001)), limits)),
            "Package corrupted or missing required file: Package exceeds total size limit");
}

TEST(PackageReader, EntryNameRule) {
  const char* refused[] = {"",     "../x", "/abs",       "a\\b",  "c:x",     "a//b", "assets/./x",
                           "a/..", "a//",  "assets/\tx", "a\x7f", "a\u0085", "a\nb", "assets/x//"};
  for (const char* name : refused) {
    const auto r = validate_zip_entry_path(name);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(
        r.error().display(),
        std::string("Package corrupted or missing required file: Invalid path in zip: ") + name);
  }
  const char* accepted[] = {
      "assets/",       "previews/", "assets/.hidden", "assets/.../x", "assets/fonts/דוד.ttf",
      "manifest.json", "a/b/c/"};
  for (const char* name : accepted) EXPECT_TRUE(validate_zip_entry_path(name).has_value()) << name;

  EXPECT_EQ(outcome(read_package_bytes(build_zip(package_entries({file_entry("assets//x", "")})))),
            "Package corrupted or missing required file: Invalid path in zip: assets//x");
}

TEST(PackageReader, ContentsAndKeys) {
  ZipEntry dos_link = file_entry("assets/dos", "d");
  dos_link.host = 0;
  dos_link.external = 0xA1FFu << 16;
  ZipEntry folder;
  folder.name = "assets/";
  const auto read = read_package_bytes(build_zip(
      package_entries({folder, file_entry("assets/fonts/David.ttf", "font"),
                       file_entry("previews/page1.png", "png"), file_entry("notes.txt", "ignored"),
                       std::move(dos_link)})));
  ASSERT_TRUE(read.has_value()) << read.error().display();
  const PackageAssets& p = read->package;
  EXPECT_EQ(p.assets.size(), 2u);
  EXPECT_EQ(
      std::string(p.assets.at("fonts/David.ttf").begin(), p.assets.at("fonts/David.ttf").end()),
      "font");
  EXPECT_EQ(p.assets.count("dos"), 1u);
  EXPECT_EQ(p.previews.count("page1.png"), 1u);
  EXPECT_EQ(read->document->sections.at(0).flows.at(0).paragraphs.size(), 2u);
  EXPECT_EQ(p.manifest.schema_version, "1.0.0");
}

TEST(PackageReader, FastPathAndMigrationPath) {
  // An old document: a style with `bold` and no font_weight, under manifest 0.9.0.
  std::string document = testing::sample_document_json(1);
  const std::string weight = "\"font_weight\": 400";
  const auto at = document.find(weight);
  ASSERT_NE(at, std::string::npos);
  document.replace(at, weight.size(), "\"bold\": true");
  const auto read = [&](const char* manifest_version) {
    return read_package_bytes(
        build_zip({file_entry("manifest.json", testing::manifest_json(manifest_version)),
                   file_entry("document.json", document)}));
  };
  const auto migrated = read("0.9.0");
  ASSERT_TRUE(migrated.has_value()) << migrated.error().display();
  EXPECT_EQ(migrated->document->paragraph_styles.at(0).font_weight, 700);

  // A document the direct reader refuses (a repeated key) is read again
  // through the value tree, which keeps the last value.
  std::string repeated = testing::sample_document_json(1);
  repeated.insert(1, "\"grep_rules\": [],");
  const auto again =
      read_package_bytes(build_zip({file_entry("manifest.json", testing::manifest_json()),
                                    file_entry("document.json", repeated)}));
  EXPECT_EQ(outcome(again), "ok");
}

TEST(PackageReader, FileRoad) {
  testing::TempFolder folder;
  const auto path = folder.write("book.vmr", build_zip(package_entries()));
  EXPECT_EQ(outcome(read_package_archive(path)), "ok");
  EXPECT_EQ(outcome(read_package_archive(folder.path() / "absent.vmr")),
            "I/O error: No such file or directory (os error 2)");
  EXPECT_EQ(outcome(read_package_archive(folder.write("empty.vmr", ""))),
            "Zip error: Not a zip archive");
}

}  // namespace
}  // namespace vmr::engine
