// The outline and its heading nodes on the text and tree roads, and how deep
// an outline a document can hold.
#include <gtest/gtest.h>

#include <string>

#include "road_cases.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/core/outline_json.hpp"

namespace {

using namespace vmr::core;
using namespace vmr::core::road_cases;
namespace json = vmr::json;

// The closing brace is left off so that a case can add more fields before ending the object. The
// Hebrew letter takes two bytes and the error columns count bytes, which makes this prefix 70
// columns long.
const std::string kNode = R"({"id": ")" + kId + R"(", "level": "Chapter", "title": "א")";
// The written form has no spaces, leaves out optional fields that are absent or null, and writes
// `children` even when it is empty.
const std::string kNodeWritten =
    R"({"id":")" + kId + R"(","level":"Chapter","title":"א","children":[])";

TEST(OutlineJson, RootNodesDefaultToTheEmptyList) {
  const std::string none = R"(ok {"root_nodes":[]})";
  // A missing `root_nodes` gives the empty list, but an explicit null is an error. The roads
  // differ in two rows. For a second array element the text road stops at column 6, while the tree
  // road counts two elements. For a repeated key the text road stops at the second name, at column
  // 31, while the tree road has the later value, `[1]`, and complains about its element.
  const Row cases[] = {
      {"{}", none, ""},
      {"[]", none, ""},
      {"[[]]", none, ""},
      {R"({"root_nodes": []})", none, ""},
      {R"({"title": "x", "other": {"a": [1]}})", none, ""},
      {R"({"root_nodes": null})", "invalid type: null, expected a sequence at line 1 column 19",
       ""},
      {"[null]", "invalid type: null, expected a sequence at line 1 column 5", ""},
      {"[1, []]", "invalid type: integer `1`, expected a sequence at line 1 column 2", ""},
      {"[[], []]", "trailing characters at line 1 column 6",
       "invalid length 2, expected fewer elements in array"},
      {R"({"root_nodes": [], "root_nodes": [1]})",
       "duplicate field `root_nodes` at line 1 column 31",
       "invalid type: integer `1`, expected struct DocumentHierarchyNode"},
      {"true", "invalid type: boolean `true`, expected struct DocumentOutline at line 1 column 4",
       ""},
      {"\"x\"", "invalid type: string \"x\", expected struct DocumentOutline at line 1 column 3",
       ""},
      {R"({"title": "x", "root_nodes": [)" + kNode + "}, " + kNode + R"(, "children": [)" + kNode +
           "}]}]}",
       R"(ok {"root_nodes":[)" + kNodeWritten + "}," + R"({"id":")" + kId +
           R"(","level":"Chapter","title":"א","children":[)" + kNodeWritten + "}]}]}",
       ""},
  };
  for (const auto& c : cases) expect_roads<OutlineReader>(c);
  // Null is accepted for the outline as a whole once the reader is wrapped in Optional.
  expect_roads<json::Optional<OutlineReader>>({"null", "ok null", ""});
}

TEST(OutlineJson, HierarchyNodeFieldsAndErrors) {
  const std::string ok = "ok " + kNodeWritten + "}";
  // The array form may stop after the title, the third of ten elements, and the rest take their
  // defaults; with two elements it is refused. A bad `section_id` is reported at the closing brace
  // of its node: 70 columns of prefix and 21 more make 91. A null in place of `children` is
  // reported at the null's own last letter, column 88.
  const Row cases[] = {
      {kNode + "}", ok, ""},
      {kNode + R"(, "children": [], "number_label": null, "section_id": null})", ok, ""},
      {R"([")" + kId + R"(", "Chapter", "א"])", ok, ""},
      {R"([")" + kId +
           R"(", {"Custom": "דף"}, "ב", "1", "Arabic", "PerPage", null, null, null, []])",
       R"(ok {"id":")" + kId +
           R"(","level":{"Custom":"דף"},"title":"ב","number_label":"1","numbering_scheme":"Arabic","numbering_scope":"PerPage","children":[]})",
       ""},
      {R"([")" + kId + R"(", "Chapter"])",
       "invalid length 2, expected struct DocumentHierarchyNode with 10 elements at line 1 column "
       "41",
       ""},
      {R"([")" + kId + R"(", "Chapter", "א", null, null, null, null, null, null, [], 1])",
       "trailing characters at line 1 column 89",
       "invalid length 11, expected fewer elements in array"},
      {kNode + R"(, "children": null})",
       "invalid type: null, expected a sequence at line 1 column 88", ""},
      {R"({"id": ")" + kId + R"(", "level": "Chapter"})",
       "missing field `title` at line 1 column 56", ""},
      {R"({"title": "א"})", "missing field `id` at line 1 column 15", ""},
      {kNode + R"(, "section_id": "s1"})",
       "ULID string must be 26 characters long at line 1 column 91", ""},
      {kNode + R"(, "children": [)" + kNode + R"(, "children": [{"id": ")" + kId +
           R"(", "level": "Part"}]}]})",
       "missing field `title` at line 1 column 223", ""},
      {kNode + R"(, "children": [null]})",
       "invalid type: null, expected struct DocumentHierarchyNode at line 1 column 89", ""},
  };
  for (const auto& c : cases) expect_roads<HierarchyNodeReader>(c);
}

// A document whose outline is a chain of nodes `depth` levels deep.
std::string document_with_outline_depth(int depth) {
  std::string open;
  std::string close;
  for (int d = 0; d < depth; ++d) {
    // Each level opens one object and one array, and `close` gains the matching pair, so the text
    // stays balanced at any depth. The innermost `children` is an empty list.
    open += R"({"id":")" + kId + R"(","level":"Section","title":"t","children":[)";
    close += "]}";
  }
  return R"({"id":")" + kId +
         R"(","metadata":{"title":"t","author":"a","progression":"Rtl","primary_language":"he","schema_version":"1.0.0"},)"
         R"("paragraph_styles":[],"character_styles":[],"sections":[],"outline":{"root_nodes":[)" +
         open + close + "]}}";
}

TEST(OutlineJson, ADocumentHoldsAnOutlineSixtyTwoLevelsDeep) {
  // The document, the outline and `root_nodes` take three levels of the
  // budget of 127, each level of the tree two more.
  const auto deepest = read_document_text<DocumentRootReader>(document_with_outline_depth(62));
  // 62 levels use the budget exactly: 3 + 2 * 62 = 127.
  ASSERT_TRUE(deepest) << deepest.error().display();
  // Following the first child is enough, because each node of the chain has at most one. The count
  // starts at 1 for the root node, and the walk shows that no level was lost in reading.
  const DocumentHierarchyNode* node = &deepest->outline->root_nodes.at(0);
  int depth = 1;
  while (!node->children.empty()) {
    node = &node->children.front();
    ++depth;
  }
  EXPECT_EQ(depth, 62);
  EXPECT_TRUE(json::read_text_through_tree<DocumentRootReader>(document_with_outline_depth(62)));

  // One more level puts the brace of the 63rd node at nesting 128, one past the budget.
  const std::string too_deep = document_with_outline_depth(63);
  const auto failed = read_document_text<DocumentRootReader>(too_deep);
  ASSERT_FALSE(failed);
  // At the opening brace of the node of the 63rd level.
  EXPECT_EQ(failed.error().display(),
            "Serialization error: recursion limit exceeded at line 1 column " +
                std::to_string(too_deep.rfind("[{") + 2));
  // The tree road has the same limit; its bare message is compared, without a position.
  const auto through_tree = json::read_text_through_tree<DocumentRootReader>(too_deep);
  ASSERT_FALSE(through_tree);
  EXPECT_EQ(through_tree.error().message, "recursion limit exceeded");
}

// A thousand nodes side by side are far more than the budget of 127, so this passes only if a node
// gives its nesting back when it closes. A counter that was not lowered again would fail here
// while the chain test above still passed.
TEST(OutlineJson, SiblingsCostNoNesting) {
  std::string siblings;
  for (int i = 0; i < 1000; ++i) siblings += (i ? "," : "") + kNode + "}";
  const auto outline = json::read_text<OutlineReader>(R"({"root_nodes":[)" + siblings + "]}");
  ASSERT_TRUE(outline) << outline.error().display();
  EXPECT_EQ(outline->root_nodes.size(), 1000u);
}

}  // namespace
