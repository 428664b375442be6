#include <gtest/gtest.h>

#include "package_fixture.hpp"
#include "vmr/engine/document_text_reader.hpp"

namespace vmr::engine {
namespace {

std::string outcome(std::string_view text) {
  auto r = read_document_with_manifest(text);
  return r ? "ok" : r.error().display();
}

const std::string kInvalid = "Document parse error: " + std::string(kInvalidDocumentJson);

TEST(DocumentTextReader, TheThreeFormsAndTheSingleFailure) {
  const std::string current = testing::sample_document_json(3);
  struct Case {
    std::string text;
    std::string outcome;
  };
  const Case cases[] = {
      {current, "ok"},
      {"{}", "ok"},
      {R"({"version":3,"flows":{"main":[{"text":"שלום"}]}})", "ok"},
      {"[null,null]", "ok"},
      {"[]", kInvalid},
      {R"({"footnoteApparatuses":null})", kInvalid},
      {"7", kInvalid},
      {"\"text\"", kInvalid},
      {"{", kInvalid},
      // A document root with one bad field is never read as an empty state.
      {R"({"id":5,"flows":{}})", kInvalid},
      {R"({"sections":[],"title":"x"})", kInvalid},
      {R"({"metadata":{"schema_version":"2.0"},"flows":{}})", kInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.outcome) << c.text;
}

TEST(DocumentTextReader, CurrentDocumentsKeepTheirIdsAndOldOnesAreMigrated) {
  const SharedDocument sample = build_sample_document(2);
  std::string text;
  ASSERT_TRUE(core::write_document_json(text, *sample).has_value());
  auto read = read_document_with_manifest(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read->first, *sample);
  EXPECT_EQ(read->second.document_id, core::format_ulid(sample->id));

  const std::string weight = "\"font_weight\": 400";
  text.replace(text.find(weight), weight.size(), "\"bold\": true");
  const std::string version = "\"schema_version\": \"1.0\"";
  const std::size_t at = text.find(version);
  ASSERT_NE(at, std::string::npos);
  // Of the current schema, the direct reading stands (a current document has no `bold`).
  read = read_document_with_manifest(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->first->paragraph_styles.at(0).font_weight, 400);
  // Of an older one, the migration turns `bold` into the weight and keeps the version text.
  text.replace(at, version.size(), "\"schema_version\": \"0.9\"");
  read = read_document_with_manifest(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->first->paragraph_styles.at(0).font_weight, 700);
  EXPECT_EQ(read->first->metadata.schema_version, "0.9");
  // Of a newer one, nothing is read.
  text.replace(at, std::string("\"schema_version\": \"0.9\"").size(), "\"schema_version\": \"2.0\"");
  EXPECT_EQ(read_document_with_manifest(text).error().display(), kInvalid);

  read = read_document_with_manifest(R"({"title":"ברכות","flows":{"main":[{"text":"א"}]}})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->second.title, "ברכות");
  EXPECT_EQ(read->first->sections.at(0).flows.at(0).paragraphs.at(0).index, "m");
}

}  // namespace
}  // namespace vmr::engine
