// The document metadata and the manifest's custom metadata on the text and
// tree roads.
#include <gtest/gtest.h>

#include <string>

#include "road_cases.hpp"
#include "vmr/core/custom_metadata_json.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"

namespace {

using namespace vmr::core;
using namespace vmr::core::road_cases;
namespace json = vmr::json;

// The five required members without braces, so that a case can append further members before
// closing the object.
const std::string kFive =
    R"("title": "a", "author": "b", "progression": "Rtl", "primary_language": "he", "schema_version": "1.0")";
// The same members as the writer gives them, without spaces. The closing brace is left off here
// too, for cases that expect document_settings after them.
const std::string kWritten =
    R"(ok {"title":"a","author":"b","progression":"Rtl","primary_language":"he","schema_version":"1.0")";

// document_settings may be absent or null, and both are written as absent; other JSON values pass
// through as they are. Unknown keys are skipped and names are case-sensitive, so "Title" does not
// stand in for "title".
TEST(DocumentMetadataJson, FiveRequiredKeysAndFreeSettings) {
  // A row is the input, the outcome on the text road and, where filled, the outcome on the tree
  // road. Duplicates separate the two: the text road stops at the closing quote of the second key,
  // column 22 for the repeated title, while the tree has kept the last value and goes on to the
  // missing author. The array form takes five elements or six, the sixth being the settings.
  const Row cases[] = {
      {"{" + kFive + "}", kWritten + "}", ""},
      {"{" + kFive + R"(, "document_settings": null})", kWritten + "}", ""},
      {"{" + kFive + R"(, "document_settings": 5})", kWritten + R"(,"document_settings":5})", ""},
      {"{" + kFive + R"(, "document_settings": "A4"})", kWritten + R"(,"document_settings":"A4"})",
       ""},
      // Settings objects keep their keys in byte order, the later of a repeated key, and nested
      // nulls.
      {"{" + kFive + R"(, "document_settings": {"b": 1, "a": [null, {"y": 1, "x": 2, "y": 3}]}})",
       kWritten + R"(,"document_settings":{"a":[null,{"x":2,"y":3}],"b":1}})", ""},
      {R"({"title": "", "author": "b", "progression": {"Ltr": null}, "primary_language": "", "schema_version": "x", "subtitle": 1, "Title": 2})",
       R"(ok {"title":"","author":"b","progression":"Ltr","primary_language":"","schema_version":"x"})",
       ""},
      {R"(["a", "b", "Rtl", "he", "1.0"])", kWritten + "}", ""},
      {R"(["a", "b", "Rtl", "he", "1.0", {"page": "A4"}])",
       kWritten + R"(,"document_settings":{"page":"A4"}})", ""},
      {R"(["a", "b", "Rtl", "he"])",
       "invalid length 4, expected struct DocumentMetadata with 6 elements at line 1 column 23",
       ""},
      {R"(["a", "b", "Rtl", "he", "1.0", null, 7])", "trailing characters at line 1 column 38",
       "invalid length 7, expected fewer elements in array"},
      {"{}", "missing field `title` at line 1 column 2", ""},
      {R"({"Title": "a", "progression": "Rtl"})", "missing field `title` at line 1 column 36", ""},
      {R"({"title": "a", "author": "b", "progression": "Rtl", "primary_language": "he"})",
       "missing field `schema_version` at line 1 column 77", ""},
      {"null", "invalid type: null, expected struct DocumentMetadata at line 1 column 4", ""},
      {R"({"title": null})", "invalid type: null, expected a string at line 1 column 14", ""},
      {R"({"progression": "rtl"})",
       "unknown variant `rtl`, expected `Rtl` or `Ltr` at line 1 column 21", ""},
      {R"({"progression": null})", "expected value at line 1 column 17",
       "invalid type: null, expected string or map"},
      {R"({"title": "a", "title": "a"})", "duplicate field `title` at line 1 column 22",
       "missing field `author`"},
      {"{" + kFive + R"(, "document_settings": null, "document_settings": 1})",
       "duplicate field `document_settings` at line 1 column 149",
       kWritten + R"(,"document_settings":1})"},
      // Members in the order of their road: the text road fails on `title`, the tree road on
      // `author`.
      {R"({"title": 5, "author": 6})",
       "invalid type: integer `5`, expected a string at line 1 column 11",
       "invalid type: integer `6`, expected a string"},
  };
  for (const auto& c : cases) expect_roads<DocumentMetadataReader>(c);
}

// A document whose settings are an array nested `levels` deep.
std::string document_with_settings_depth(int levels) {
  // Two levels give [[]] as the settings. The rest is the smallest document that reads, so depth
  // is the one thing that varies.
  return R"({"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","metadata":{)" + kFive + R"(,"document_settings":)" +
         std::string(levels, '[') + std::string(levels, ']') +
         R"(},"paragraph_styles":[],"character_styles":[],"sections":[]})";
}

TEST(DocumentMetadataJson, SettingsNestUpToTheBudgetOfTheDocument) {
  // The document and the metadata take two of the 127 levels.
  const std::string deepest = document_with_settings_depth(125);
  // 125 arrays inside the two objects make exactly 127 levels, the deepest text that still reads.
  const auto read = read_document_text<DocumentRootReader>(deepest);
  ASSERT_TRUE(read) << read.error().display();
  // 125 opening and 125 closing brackets: every level was kept.
  EXPECT_EQ(read->metadata.document_settings->dump().size(), 250u);
  EXPECT_TRUE(json::read_text_through_tree<DocumentRootReader>(deepest));

  const std::string too_deep = document_with_settings_depth(126);
  // The column of the 126th bracket, the one that goes over the limit. find gives the zero-based
  // index of the first bracket, so the 126th is at index find + 125, and columns count from one.
  // No bracket comes before the settings, so the first one found is theirs.
  const std::string column = std::to_string(too_deep.find('[') + 126);
  const auto failed = read_document_text<DocumentRootReader>(too_deep);
  ASSERT_FALSE(failed);
  // The core entry point puts its error kind in front of the message; the tree road below returns
  // the same message without it.
  EXPECT_EQ(failed.error().display(),
            "Serialization error: recursion limit exceeded at line 1 column " + column);
  const auto through_tree = json::read_text_through_tree<DocumentRootReader>(too_deep);
  ASSERT_FALSE(through_tree);
  // The position is still there on the tree road, because the limit is hit while the text is being
  // parsed into a tree, before the reader sees it.
  EXPECT_EQ(through_tree.error().display(), "recursion limit exceeded at line 1 column " + column);
}

// A free map, unlike the metadata struct: a repeated key is no error on the text road either, and
// the later value wins. The empty key is allowed and sorts first. Values must be strings, so a
// number is refused.
TEST(CustomMetadataJson, TextsUnderTextKeys) {
  const Row cases[] = {
      {"{}", "ok {}", ""},
      {R"({"k": "v", "": "", "k": "w"})", R"(ok {"":"","k":"w"})", R"(ok {"":"","k":"w"})"},
      {R"({"k": 1})", "invalid type: integer `1`, expected a string at line 1 column 7", ""},
      {"null", "invalid type: null, expected a map at line 1 column 4", ""},
      {"[]", "invalid type: sequence, expected a map at line 1 column 0", ""},
  };
  for (const auto& c : cases) expect_roads<CustomMetadataReader>(c);
}

}  // namespace
