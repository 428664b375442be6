// The document root corpus (tests/conformance/document_root) on the three
// entry points: each file's outcome on the core road, the package text road
// and the value-tree road, and whether it holds a root key at all. A valid
// file reads to the same document on every road and writes back to its bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "vmr/core/document_json.hpp"
#include "vmr/core/document_root_read.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::core {
namespace {

std::string corpus_text(const std::string& name) {
  std::ifstream in(std::string(VMR_SOURCE_DIR) + "/tests/conformance/document_root/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

template <class Result>
std::string outcome(const Result& r) {
  if (!r) return r.error().display();
  std::string out;
  if (!write_document_json(out, *r)) return "not written";
  return "ok " + out;
}

std::string core_road(std::string_view text) {
  return outcome(parse_document_json(text));
}
std::string text_road(std::string_view text) {
  return outcome(parse_document_root(text));
}
std::string tree_road(std::string_view text) {
  auto tree = json::parse_value_tree(text);
  if (!tree) return tree.error().display();
  return outcome(read_document_root_tree(*tree));
}

// One file: the package text road's error, the tree road's where it is not
// that error without its position, and whether it holds one of the root's keys.
// The core road is the text road's error as a serialization error.
// A valid document that is not in the writer's form.
const std::string kRead = "read";

struct CorpusCase {
  std::string file;
  std::string text;  // empty: a valid document in the writer's form
  std::string tree = {};
  bool holds_root_key = true;  // an array holds none: its form is found by reading
};

void PrintTo(const CorpusCase& c, std::ostream* os) {
  *os << c.file;
}

std::string without_position(const std::string& display) {
  const auto at = display.rfind(" at line ");
  return at == std::string::npos ? display : display.substr(0, at);
}

class DocumentRootCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(DocumentRootCorpus, ReadsAlikeOnTheThreeRoads) {
  const CorpusCase& c = GetParam();
  const std::string input = corpus_text(c.file);
  const std::string text = text_road(input);
  if (c.text.empty() || c.text == kRead) {
    EXPECT_TRUE(text.starts_with("ok ")) << text;
    if (c.text.empty()) {
      EXPECT_EQ(text, "ok " + input);
    }
    EXPECT_EQ(core_road(input), text);
    EXPECT_EQ(tree_road(input), text);
  } else {
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(core_road(input), "Serialization error: " + c.text);
    EXPECT_EQ(tree_road(input), c.tree.empty() ? without_position(c.text) : c.tree);
  }
  EXPECT_EQ(text_holds_document_root_key(input), c.holds_root_key);
  if (auto tree = json::parse_value_tree(input)) {
    EXPECT_EQ(holds_document_root_key(*tree), c.holds_root_key);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, DocumentRootCorpus,
    ::testing::Values(
        // Valid documents in the writer's own form.
        CorpusCase{"valid_minimal.json", ""}, CorpusCase{"valid_full.json", ""},
        CorpusCase{"valid_kitchen_sink.json", ""},
        // Valid documents in another form: the roads agree on what they read.
        CorpusCase{"array_five_fields.json", kRead, "", false},
        CorpusCase{"null_optionals.json", kRead},
        // No document root at all.
        CorpusCase{"empty_text.json", "EOF while parsing a value at line 1 column 0",
                   "EOF while parsing a value at line 1 column 0", false},
        CorpusCase{"whitespace_only.json", "EOF while parsing a value at line 2 column 2",
                   "EOF while parsing a value at line 2 column 2", false},
        CorpusCase{"byte_order_mark.json", "expected value at line 1 column 1",
                   "expected value at line 1 column 1", false},
        CorpusCase{"empty_object.json", "missing field `id` at line 1 column 2", "", false},
        CorpusCase{"null.json",
                   "invalid type: null, expected struct DocumentRoot at line 1 column 4", "",
                   false},
        CorpusCase{"number.json",
                   "invalid type: integer `5`, expected struct DocumentRoot at line 1 column 1", "",
                   false},
        CorpusCase{"front_end_state.json", "missing field `id` at line 1 column 46", "", false},
        // Document roots with a bad field.
        CorpusCase{"empty_array.json",
                   "invalid length 0, expected struct DocumentRoot with 13 elements at line 1 "
                   "column 2",
                   "", false},
        CorpusCase{"array_three_elements.json",
                   "invalid length 3, expected struct DocumentRoot with 13 elements at line 1 "
                   "column 142",
                   "", false},
        CorpusCase{"array_fourteen_elements.json", "trailing characters at line 1 column 185",
                   "invalid length 14, expected fewer elements in array", false},
        CorpusCase{"missing_metadata_and_sections.json",
                   "missing field `metadata` at line 1 column 79"},
        // The tree keeps the last of two equal keys.
        CorpusCase{"duplicate_id.json", "duplicate field `id` at line 1 column 39",
                   "missing field `metadata`"},
        CorpusCase{"null_grep_rules.json",
                   "invalid type: null, expected a sequence at line 1 column 230"},
        CorpusCase{"short_id.json", "ULID string must be 26 characters long at line 1 column 33"},
        CorpusCase{"metadata_null.json",
                   "invalid type: null, expected struct DocumentMetadata at line 1 column 50"},
        // Faults of the text itself: the tree builder reports them where the
        // text road does.
        CorpusCase{"trailing_text.json", "trailing characters at line 1 column 215",
                   "trailing characters at line 1 column 215"},
        CorpusCase{"truncated.json", "EOF while parsing a string at line 347 column 27",
                   "EOF while parsing a string at line 347 column 27"},
        CorpusCase{"deep_document_settings.json", "recursion limit exceeded at line 1 column 287",
                   "recursion limit exceeded at line 1 column 287"}),
    [](const auto& info) {
      std::string name = info.param.file.substr(0, info.param.file.find('.'));
      return name;
    });

}  // namespace
}  // namespace vmr::core
