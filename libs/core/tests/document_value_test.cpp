// The open document as the value tree for the front end: the members of
// document.json, keys in byte order, f32 numbers widened, non-finite as null.
#include "vmr/core/document_value.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "document_fixtures.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using namespace vmr::core;
using fixtures::test_id;

// Moves the tree out of the result. On an error it records a failure and returns a null value, so
// the caller's comparisons fail as well.
nlohmann::json value_of(const DocumentRoot& d) {
  auto v = document_to_value(d);
  EXPECT_TRUE(v) << (v ? "" : v.error().display());
  return v ? std::move(*v) : nlohmann::json();
}

// One line without spaces, so a single string comparison covers key order, number spelling and
// nulls.
std::string text_of(const nlohmann::json& v) {
  return vmr::json::compact_text(v);
}

// The tree holds what the document text holds; a number of the text may be
// the shortest f32 text of the tree's double.
void expect_same_members(const nlohmann::json& tree, const nlohmann::json& text,
                         const std::string& path) {
  // Types are compared first because the branches below treat both sides alike. An ASSERT leaves
  // just this call, so the siblings of a mismatched member are still compared.
  ASSERT_EQ(tree.type(), text.type()) << path;
  if (tree.is_object()) {
    std::vector<std::string> tree_keys, text_keys;
    for (const auto& [k, v] : tree.items()) tree_keys.push_back(k);
    for (const auto& [k, v] : text.items()) text_keys.push_back(k);
    // Must come before the recursion: at() throws on a key that the text lacks.
    ASSERT_EQ(tree_keys, text_keys) << path;
    // The path grows on the way down, as in root.sections[0].flows[1].width_ratio, so a failure
    // names its member.
    for (const auto& [k, v] : tree.items()) expect_same_members(v, text.at(k), path + "." + k);
  } else if (tree.is_array()) {
    ASSERT_EQ(tree.size(), text.size()) << path;
    for (std::size_t i = 0; i < tree.size(); ++i)
      expect_same_members(tree[i], text[i], path + "[" + std::to_string(i) + "]");
  } else if (tree.is_number_float()) {
    const double t = tree.get<double>();
    const double x = text.get<double>();
    // The second half accepts the shorter spelling. The text's 12.3 is read as the double 12.3,
    // while the tree holds 12.300000190734863; taking 12.3 to float and back gives that same
    // double.
    EXPECT_TRUE(t == x || t == static_cast<double>(static_cast<float>(x)))
        << path << ": " << t << " " << x;
  } else {
    EXPECT_EQ(tree, text) << path;
  }
}

// Optional parts that are not set leave no key at all, not even a null one, both at the root and
// in the metadata.
TEST(DocumentValue, MinimalDocumentHasTheFiveRootMembers) {
  const auto v = value_of(fixtures::minimal_document());
  EXPECT_EQ(
      text_of(v),
      R"({"character_styles":[],"id":"01HWQ0MK000001000000000001","metadata":{"author":"",)"
      R"("primary_language":"he","progression":"Rtl","schema_version":"1.0","title":"Untitled"},)"
      R"("paragraph_styles":[],"sections":[]})");
}

TEST(DocumentValue, CarriesTheMembersOfTheDocumentJson) {
  const DocumentRoot d = fixtures::full_document();
  std::string text;
  ASSERT_TRUE(write_document_json(text, d));
  auto parsed = vmr::json::parse_value_tree(text);
  ASSERT_TRUE(parsed);
  // Both sides come from the same document, so a member that one writer has and the other lacks
  // shows up as a difference in keys.
  expect_same_members(value_of(d), *parsed, "root");
}

TEST(DocumentValue, NumbersAreWidenedAndNonFiniteOnesAreNull) {
  DocumentRoot d = fixtures::full_document();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto& section = d.sections[0];
  // 0.5 is exact in binary and stays 0.5 when widened, so the expected list shows the effect of
  // the NaN alone.
  section.column_proportions = std::vector<float>{nan, 0.5f};
  section.flows[0].paragraphs[1].image->width_pt = nan;
  d.paragraph_styles[0].color = Spot{"Gold", 1.0f, {0.5f, nan, 0.0f, 1.0f}};
  const auto v = value_of(d);
  // The float nearest to 12.3, printed with the digits its double needs.
  EXPECT_EQ(text_of(v["paragraph_styles"][0]["font_size_pt"]), "12.300000190734863");
  EXPECT_EQ(text_of(v["sections"][0]["flows"][1]["width_ratio"]), "0.33000001311302185");
  EXPECT_EQ(text_of(v["sections"][0]["column_proportions"]), "[null,0.5]");
  EXPECT_EQ(text_of(v["sections"][0]["flows"][0]["paragraphs"][1]["image"]["width_pt"]), "null");
  EXPECT_EQ(text_of(v["paragraph_styles"][0]["color"]),
            R"({"Spot":{"fallback_cmyk":[0.5,null,0.0,1.0],"name":"Gold","tint":1.0}})");
  // The same document has no document.json: null would not read back.
  std::string text;
  // The two forms part here: the tree takes null for a required number, the document text refuses
  // to be written.
  EXPECT_FALSE(write_document_json(text, d));
}

TEST(DocumentValue, EmptyPartsAndMapKeys) {
  DocumentRoot d = fixtures::minimal_document();
  SectionNode s;
  s.id = test_id(10);
  s.name = "s";
  s.page_style = "default";
  Flow f;
  f.id = "main";
  ParagraphNode p;
  p.id = test_id(100);
  p.index = "m";
  p.style_id = "body";
  p.text = "א";
  // A patch with nothing set, to show that its members are written as null instead of being left
  // out.
  p.style_patches = {StylePatch{}};
  p.overrides = LayoutLockOverrides{};
  f.paragraphs = {p};
  s.flows = {f};
  s.anchors.primary_node_to_anchors[test_id(100)] = {"a1"};
  d.sections = {s};
  DocumentDependencyTracker tracker;
  // Pages 9 and 10 are chosen because their order as numbers differs from their order as strings.
  tracker.page_to_nodes[9] = {test_id(100)};
  tracker.page_to_nodes[10] = {test_id(100)};
  tracker.dirty_pages = {3, 1, 2};
  d.dependency_tracker = tracker;

  const auto v = value_of(d);
  const auto& para = v["sections"][0]["flows"][0]["paragraphs"][0];
  EXPECT_EQ(text_of(para["style_patches"]),
            R"([{"alignment":null,"color":null,"font_family":null,"font_size_pt":null,)"
            R"("line_height_pt":null,"tracking_em":null}])");
  // The paragraph was given no spans, and the key is left out instead of holding an empty list.
  EXPECT_FALSE(para.contains("spans"));
  // Default overrides still give seven members; locked_line_breaks is the one left out when unset.
  EXPECT_EQ(para["overrides"].size(), 7u);
  EXPECT_FALSE(para["overrides"].contains("locked_line_breaks"));
  const std::string id = format_ulid(test_id(100));
  // The empty anchor maps, in contrast, are kept as {}. Node ids become keys in their ULID text
  // form.
  EXPECT_EQ(text_of(v["sections"][0]["anchors"]),
            R"({"anchor_to_commentaries":{},"anchors":{},"commentary_to_anchor":{},)"
            R"("primary_node_to_anchors":{")" +
                id + R"(":["a1"]}})");
  const std::string tracker_text = text_of(v["dependency_tracker"]);
  // Tree keys are strings in byte order, so "10" comes before "9", whereas the document text puts
  // page keys in numeric order.
  EXPECT_NE(tracker_text.find(R"("page_to_nodes":{"10":[")" + id + R"("],"9":[")"),
            std::string::npos)
      << tracker_text;
  // Inserted as 3, 1, 2 and given back in ascending order.
  EXPECT_NE(tracker_text.find(R"("dirty_pages":[1,2,3])"), std::string::npos) << tracker_text;
}

}  // namespace
