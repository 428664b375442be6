/*
 * Runs tables of small JSON texts through the version check, the migration and the quick test that
 * tells whether a migration could change a text at all. The helpers outcome and migrated turn
 * success and failure alike into one string, so a table row can state either the resulting JSON or
 * the exact error message. The quick test has to agree with the migration, because a false answer
 * means that the text can be read without building a tree.
 */
#include <gtest/gtest.h>

#include "vmr/engine/schema_migration.hpp"

namespace vmr::engine {
namespace {

using nlohmann::json;

std::string outcome(const StorageResult<void>& r) {
  return r ? "ok" : r.error().display();
}

TEST(SchemaVersion, ParseAndCompare) {
  struct Case {
    const char* version;
    const char* outcome;
  };
  // Versions with major 0 or 1 pass whatever the minor and patch numbers are, and major 2 is
  // refused. A version needs exactly three parts, each an unsigned 32-bit number with an optional
  // plus sign: 4294967296 is one too large, and an empty part or a lone "+" is not a number.
  const Case cases[] = {
      {"1.0.0", "ok"},
      {"1.99.7", "ok"},
      {"0.4.0", "ok"},
      {"+1.0.0", "ok"},
      {"2.0.0", "Schema version mismatch: expected 1.0.0, found 2.0.0"},
      {"1.0", "Schema version mismatch: expected x.y.z format, found 1.0"},
      {"1.0.0.0", "Schema version mismatch: expected x.y.z format, found 1.0.0.0"},
      {"1.a.0", "Schema version mismatch: expected valid integer, found a"},
      {"-1.0.0", "Schema version mismatch: expected valid integer, found -1"},
      {"1.0.4294967296", "Schema version mismatch: expected valid integer, found 4294967296"},
      {"1..0", "Schema version mismatch: expected valid integer, found "},
      {"+.0.0", "Schema version mismatch: expected valid integer, found +"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(compare_schema_version(c.version)), c.outcome) << c.version;
  // 4294967295 is the largest number a part can hold, the neighbour of the value refused in the
  // table.
  EXPECT_EQ(*parse_schema_version("1.4294967295.+7"), (SchemaVersion{1, 4294967295u, 7}));
}

std::string migrated(const std::string& text) {
  auto r = migrate_document_json(json::parse(text));
  return r ? r->dump() : r.error().display();
}

TEST(SchemaMigration, VersionIsFoundCompletedAndChecked) {
  struct Case {
    const char* document;
    const char* outcome;
  };
  // A short version is completed only for the check: "2.1" is reported as 2.1.0, while an accepted
  // "1" stays "1" in the document. An empty text is an error, but a version that is a number is
  // passed over. The top-level version counts only if metadata has none, so "3" beside a metadata
  // version of "1.0" is accepted. The dump sorts the keys, which is why metadata comes first
  // there.
  const Case cases[] = {
      {R"({"metadata":{"schema_version":"1"}})", R"({"metadata":{"schema_version":"1"}})"},
      {R"({"metadata":{"schema_version":"1.0"}})", R"({"metadata":{"schema_version":"1.0"}})"},
      {R"({"metadata":{"schema_version":"2"}})",
       "Schema version mismatch: expected 1.0.0, found 2.0.0"},
      {R"({"metadata":{"schema_version":"2.1"}})",
       "Schema version mismatch: expected 1.0.0, found 2.1.0"},
      {R"({"metadata":{"schema_version":""}})",
       "Schema version mismatch: expected valid integer, found "},
      {R"({"metadata":{"schema_version":2}})", R"({"metadata":{"schema_version":2}})"},
      {R"({"schema_version":"3","metadata":{}})",
       "Schema version mismatch: expected 1.0.0, found 3.0.0"},
      {R"({"schema_version":"3","metadata":{"schema_version":"1.0"}})",
       R"({"metadata":{"schema_version":"1.0"},"schema_version":"3"})"},
      {R"([1,2])", "[1,2]"},
      {R"({"paragraph_styles":{"bold":true}})", R"({"paragraph_styles":{"bold":true}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(migrated(c.document), c.outcome) << c.document;
}

TEST(SchemaMigration, BoldBecomesFontWeight) {
  // true becomes 700, and false or a value that is no boolean becomes 400. A font_weight already
  // present wins, so 300 stays and only bold is dropped. Styles without bold and list items that
  // are no objects, such as 7, pass unchanged.
  EXPECT_EQ(migrated(R"({"paragraph_styles":[{"bold":true},{"bold":false},{"bold":"yes"},)"
                     R"({"bold":true,"font_weight":300},{"id":"x"},{},7]})"),
            R"({"paragraph_styles":[{"font_weight":700},{"font_weight":400},{"font_weight":400},)"
            R"({"font_weight":300},{"id":"x"},{},7]})");
}

TEST(SchemaMigration, WhetherItMayChangeATextIsSeenWithoutATree) {
  // Any version that does not complete to 1.0.0 answers true, even 1.2.0 with its accepted major
  // number. A bold key counts only in an object inside the paragraph_styles list, whatever its
  // value, and of two metadata keys the last decides.
  const struct {
    const char* text;
    bool may_change;
  } cases[] = {
      {R"({"metadata":{"schema_version":"1.0"},"paragraph_styles":[{"font_weight":400}]})", false},
      {R"({"metadata":{"schema_version":"1.0.0"},"x":[{"bold":true}]})", false},
      {R"({"metadata":{"schema_version":"0.9"}})", true},
      {R"({"metadata":{"schema_version":"2.0.0"}})", true},  // refused by the migration
      {R"({"metadata":{"schema_version":1}})", false},          // not a text: "1.0.0"
      {R"({"metadata":{},"schema_version":"0.9.0"})", true},   // the top-level version
      {R"({"metadata":{"schema_version":"0.9"},"metadata":{"schema_version":"1"}})", false},
      {R"({"metadata":1,"schema_version":"1.2.0"})", true},
      {R"({"paragraph_styles":[1,{"name":"a","bold":false}]})", true},
      {R"({"paragraph_styles":{"bold":true}})", false},
      {R"({})", false},
      {R"([{"metadata":{"schema_version":"0.9"}}])", false},   // no object: read alike
      {R"({"metadata":{"schema_version":"0.9"}} x)", false},   // a syntax fault: fails alike
      {R"({"metadata":{"schema_version":"0.9")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(migration_may_change(c.text), c.may_change) << c.text;
  // A repeated key is read otherwise by a tree, which keeps the last value.
  const std::string current = R"({"metadata":{"schema_version":"1.0"}})";
  // The text is already current, so the answer turns on the read error: a tree can get past a
  // repeated field, but it cannot supply one that is missing.
  EXPECT_TRUE(tree_may_repair(current, vmr::json::JsonReadError{"duplicate field `id`", 1, 9}));
  EXPECT_FALSE(tree_may_repair(current, vmr::json::JsonReadError{"missing field `id`", 1, 9}));
}

}  // namespace
}  // namespace vmr::engine
