#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "vmr/core/ids.hpp"
#include "vmr/engine/civil_time.hpp"
#include "vmr/engine/package_manifest.hpp"

namespace vmr::engine {
namespace {

TEST(CivilTime, CalendarRulesAndPadding) {
  struct Case {
    std::uint64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1709251199, "2024-02-29T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {1767582245, "2026-01-05T03:04:05Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(civil_time_text(c.seconds), c.text) << c.seconds;
}

TEST(PackageManifest, NewRecordsAndRecordsForADocument) {
  const VmrManifest m = new_package_manifest();
  EXPECT_EQ(m.schema_version, "1.0.0");
  EXPECT_EQ(m.title, "מסמך חדש");
  EXPECT_EQ(m.author, "מחבר");
  EXPECT_EQ(m.created_at, m.modified_at);
  EXPECT_EQ(m.created_at.size(), 20u);
  EXPECT_TRUE(core::parse_ulid(m.document_id).has_value());

  core::DocumentRoot doc;
  doc.id = core::new_ulid();
  doc.metadata.title = "";
  doc.metadata.author = "רש\"י";
  const VmrManifest d = manifest_for_document(doc);
  EXPECT_EQ(d.document_id, core::format_ulid(doc.id));
  EXPECT_EQ(d.title, "");
  EXPECT_EQ(d.author, "רש\"י");
  EXPECT_EQ(d.page_count, 0u);
}

TEST(PackageManifest, WrittenFormIsThePackageWritersLayout) {
  VmrManifest m;
  m.schema_version = "1.0.0";
  m.document_id = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
  m.title = "ברכות \"א\"";
  m.author = "a\tb";
  m.created_at = "2026-01-05T03:04:05Z";
  m.modified_at = "2026-01-05T03:04:05Z";
  EXPECT_EQ(write_manifest_json(m),
            "{\n"
            "  \"schema_version\": \"1.0.0\",\n"
            "  \"document_id\": \"01ARZ3NDEKTSV4RRFFQ69G5FAV\",\n"
            "  \"title\": \"ברכות \\\"א\\\"\",\n"
            "  \"author\": \"a\\tb\",\n"
            "  \"created_at\": \"2026-01-05T03:04:05Z\",\n"
            "  \"modified_at\": \"2026-01-05T03:04:05Z\",\n"
            "  \"master_book_id\": null,\n"
            "  \"embedded_assets\": [],\n"
            "  \"page_count\": 0,\n"
            "  \"custom_metadata\": {}\n"
            "}");
  m.embedded_assets = {"fonts/a.ttf", "images/b.png"};
  m.custom_metadata = {{"k", "v"}};
  const std::string written = write_manifest_json(m);
  EXPECT_NE(
      written.find("  \"embedded_assets\": [\n    \"fonts/a.ttf\",\n    \"images/b.png\"\n  ],\n"),
      std::string::npos)
      << written;
  EXPECT_NE(written.find("  \"custom_metadata\": {\n    \"k\": \"v\"\n  }\n}"), std::string::npos)
      << written;
  const auto back = parse_manifest(written);
  ASSERT_TRUE(back.has_value()) << back.error().display();
  EXPECT_EQ(*back, m);
}

TEST(PackageManifest, ReadingRules) {
  const std::string base =
      R"("schema_version":"1.0.0","document_id":"x","title":"t","author":"a","created_at":"c",)"
      R"("modified_at":"m","embedded_assets":[])";
  struct Case {
    std::string text;
    const char* error;  // nullptr: reads
  };
  const Case cases[] = {
      {"{" + base + R"(,"page_count":3,"extra":[1]})", nullptr},
      {"{" + base + "}", "missing field `page_count` at line 1 column 125"},
      {"{}", "missing field `schema_version` at line 1 column 2"},
      {"{" + base + R"(,"page_count":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 148"},
      {"{" + base + R"(,"page_count":1,"custom_metadata":null})",
       "invalid type: null, expected a map at line 1 column 162"},
      {"{" + base + R"(,"page_count":1,"title":"u"})",
       "duplicate field `title` at line 1 column 147"},
  };
  for (const Case& c : cases) {
    const auto m = parse_manifest(c.text);
    if (!c.error) {
      ASSERT_TRUE(m.has_value()) << m.error().display();
      EXPECT_EQ(m->page_count, 3u);
      EXPECT_FALSE(m->master_book_id.has_value());
      EXPECT_TRUE(m->custom_metadata.empty());
    } else {
      ASSERT_FALSE(m.has_value()) << c.text;
      EXPECT_EQ(m.error().display(), c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace vmr::engine

namespace vmr::engine {
namespace {

std::string read_fixture(const char* name) {
  std::ifstream in(std::string(VMR_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// data/manifest.json is written by hand in the package's manifest layout:
// every member on its own line, arrays and objects opened at the end of
// their line, escapes only where needed, no line break after the last brace.
TEST(PackageManifest, WrittenByteForByteAsTheFixture) {
  const std::string fixture = read_fixture("manifest.json");
  ASSERT_FALSE(fixture.empty());
  VmrManifest m;
  m.schema_version = "1.0.0";
  m.document_id = "01ARZ3NDEKTSV4RRFFQ69G5FAV";
  m.title = "מסכת ברכות \"א\" \\ ב";
  m.author = "line\nbreak\x01";
  m.created_at = "2001-02-03T04:05:06Z";
  m.modified_at = "2026-01-05T03:04:05Z";
  m.embedded_assets = {"fonts/David_CLM.ttf", "images/a.png"};
  m.page_count = 604;
  m.custom_metadata = {{"printer", "Vilna"}, {"edition", "ראשונה"}};
  EXPECT_EQ(write_manifest_json(m), fixture);

  const auto back = parse_manifest(fixture);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, m);
}

}  // namespace
}  // namespace vmr::engine
