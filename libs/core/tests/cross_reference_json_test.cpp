// Cross-reference targets, references and their registry on the text and
// tree roads.
#include <gtest/gtest.h>

#include <string>

#include "road_cases.hpp"
#include "vmr/core/cross_reference_json.hpp"

namespace {

using namespace vmr::core;
using namespace vmr::core::road_cases;
namespace json = vmr::json;

// Spelled without spaces because the same text is pasted into inputs and expected outputs. Its
// length counts too: with the 26-character id it is 74 characters, and the columns in the rows
// below include it, so a longer offset key would shift them.
const std::string kAnchor = R"({"node_id":")" + kId + R"(","offset_key":"a0","bias":"Before"})";
// The first four array elements without brackets, so each row adds its own tail. It is 123
// characters long: a bracket on either side makes 125, the column of the length error for four
// elements.
const std::string kNodeHead = "\"" + kId + "\", " + kAnchor + R"(, "k", "PageNumber")";
// Left without the closing brace so that a row can append cached_resolved_text or close the object
// at once. It must end in the four characters of "fb", quotes included, because the registry rows
// cut exactly those off to put in another fallback text.
const std::string kNodeWritten = R"({"id":")" + kId + R"(","source_anchor":)" + kAnchor +
                                 R"(,"target_key":"k","kind":"PageNumber","fallback_text":"fb")";

// Of the six array elements only the last, cached_resolved_text, may be missing: five pass, four
// fail with a message that still says six. Null counts as absent, so neither form writes the
// member. Member names are matched by case, which is why an extra "ID" is ignored in one row and
// does not stand in for id in another.
TEST(CrossReferenceNodeJson, FormsAndErrors) {
  const std::string object =
      R"({"id": ")" + kId + R"(", "source_anchor": )" + kAnchor + R"(, "target_key": "k")";
  const std::string ok = "ok " + kNodeWritten + "}";
  // The third string of a row spells out the tree road's result where it is given separately.
  // Seven elements show why: the text road stops at the 7 itself, column 139, while the tree road
  // already has the whole array and reports its length. A repeated kind is refused by the text
  // road at its second key, but the tree holds only the later value, 1, and complains about its
  // type.
  const Row cases[] = {
      {"[" + kNodeHead + R"(, "fb"])", ok, ""},
      {"[" + kNodeHead + R"(, "fb", null])", ok, ""},
      {"[" + kNodeHead + R"(, "fb", "עמוד ה"])",
       "ok " + kNodeWritten + R"(,"cached_resolved_text":"עמוד ה"})", ""},
      {object +
           R"(, "kind": "PageNumber", "fallback_text": "fb", "cached_resolved_text": null, "ID": 5})",
       ok, ""},
      {object + R"(, "kind": {"CustomTemplate": "ראה {}"}, "fallback_text": "fb"})",
       "ok " + kNodeWritten.substr(0, kNodeWritten.find("\"kind\"")) +
           R"("kind":{"CustomTemplate":"ראה {}"},"fallback_text":"fb"})",
       ""},
      {"[" + kNodeHead + "]",
       "invalid length 4, expected struct CrossReferenceNode with 6 elements at line 1 column 125",
       ""},
      {"[]",
       "invalid length 0, expected struct CrossReferenceNode with 6 elements at line 1 column 2",
       ""},
      {"[" + kNodeHead + R"(, "fb", null, 7])", "trailing characters at line 1 column 139",
       "invalid length 7, expected fewer elements in array"},
      {"{}", "missing field `id` at line 1 column 2", ""},
      {object + "}", "missing field `kind` at line 1 column 148", ""},
      {R"({"ID": ")" + kId + R"("})", "missing field `id` at line 1 column 36", ""},
      {R"({"kind": "PageNumber", "kind": 1})", "duplicate field `kind` at line 1 column 29",
       "invalid type: integer `1`, expected string or map"},
      {R"({"cached_resolved_text": null, "cached_resolved_text": null})",
       "duplicate field `cached_resolved_text` at line 1 column 53", "missing field `id`"},
      {R"({"id": "01ARZ3NDEKTSV4RRFFQ69G5FA"})",
       "ULID string must be 26 characters long at line 1 column 35", ""},
      {R"({"id": 7})", "invalid type: integer `7`, expected a string at line 1 column 8", ""},
      // Members in the order of their road: the text road fails on `target_key`, the tree road on
      // `fallback_text`.
      {R"({"target_key": 1, "fallback_text": 2})",
       "invalid type: integer `1`, expected a string at line 1 column 16",
       "invalid type: integer `2`, expected a string"},
      {"null", "invalid type: null, expected struct CrossReferenceNode at line 1 column 4", ""},
  };
  for (const auto& c : cases) expect_roads<CrossReferenceNodeReader>(c);
}

TEST(ReferenceTargetJson, FormsAndErrors) {
  const std::string ok = R"(ok {"key":"k","anchor":)" + kAnchor + "}";
  // A duplicate is reported at the closing quote of the second key: in the label row the first
  // member ends at column 14, and the repeated key fills columns 17 to 23. The tree has merged the
  // two nulls by then, so what remains to report is the missing key.
  const Row cases[] = {
      {R"(["k", )" + kAnchor + "]", ok, ""},
      {R"({"key": "k", "anchor": )" + kAnchor + R"(, "label": "פרק א"})",
       R"(ok {"key":"k","anchor":)" + kAnchor + R"(,"label":"פרק א"})", ""},
      {R"(["k"])",
       "invalid length 1, expected struct ReferenceTarget with 3 elements at line 1 column 5", ""},
      {"{}", "missing field `key` at line 1 column 2", ""},
      {R"({"key": "k"})", "missing field `anchor` at line 1 column 12", ""},
      {R"({"label": null, "label": null})", "duplicate field `label` at line 1 column 23",
       "missing field `key`"},
  };
  for (const auto& c : cases) expect_roads<ReferenceTargetReader>(c);
}

// Empty containers satisfy the registry, but absent or null ones do not, unlike the optional
// members of the records above. Unknown members such as version are skipped.
TEST(CrossReferenceRegistryJson, BothMembersAreRequired) {
  const std::string empty = R"(ok {"targets":{},"references":[]})";
  const std::string target = R"({"key": "k", "anchor": )" + kAnchor + "}";
  // The written form puts targets first whatever the input order. When both members have wrong
  // types, the text road reports the 1 of targets, met first, and the tree road the 2 of
  // references, which sorts first.
  const Row cases[] = {
      {R"({"targets": {}, "references": [], "version": 2})", empty, ""},
      {"[{}, []]", empty, ""},
      {"{}", "missing field `targets` at line 1 column 2", ""},
      {R"({"targets": {}})", "missing field `references` at line 1 column 15", ""},
      {R"({"references": []})", "missing field `targets` at line 1 column 18", ""},
      {"[]",
       "invalid length 0, expected struct CrossReferenceRegistry with 2 elements at line 1 column "
       "2",
       ""},
      {"[{}]",
       "invalid length 1, expected struct CrossReferenceRegistry with 2 elements at line 1 column "
       "4",
       ""},
      {"[{}, [], 0]", "trailing characters at line 1 column 10",
       "invalid length 3, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct CrossReferenceRegistry at line 1 column 1",
       ""},
      {R"({"targets": null, "references": []})",
       "invalid type: null, expected a map at line 1 column 16", ""},
      {R"({"targets": [], "references": []})",
       "invalid type: sequence, expected a map at line 1 column 12", ""},
      {R"({"targets": {}, "references": {}})",
       "invalid type: map, expected a sequence at line 1 column 30", ""},
      {R"({"targets": {}, "references": null})",
       "invalid type: null, expected a sequence at line 1 column 34", ""},
      // A repeated key fails before its value is looked at.
      {R"({"targets": {}, "targets": 5})", "duplicate field `targets` at line 1 column 25",
       "invalid type: integer `5`, expected a map"},
      {R"({"targets": 1, "references": 2})",
       "invalid type: integer `1`, expected a map at line 1 column 13",
       "invalid type: integer `2`, expected a sequence"},
      // Targets: the map key stands apart from the target's own key, and the later of two wins.
      {R"({"references": [], "targets": {"x": )" + target + R"(, "x": {"key": "y", "anchor": )" +
           kAnchor + "}}}",
       R"(ok {"targets":{"x":{"key":"y","anchor":)" + kAnchor + R"(}},"references":[]})",
       R"(ok {"targets":{"x":{"key":"y","anchor":)" + kAnchor + R"(}},"references":[]})"},
      {R"({"references": [], "targets": {"": null}})",
       "invalid type: null, expected struct ReferenceTarget at line 1 column 39", ""},
      // Two references of one id, and one that names no target, are kept in order.
      {R"({"targets": {}, "references": [[)" + kNodeHead + R"(, "1"], [)" + kNodeHead +
           R"(, "2"]]})",
       R"(ok {"targets":{},"references":[)" + kNodeWritten.substr(0, kNodeWritten.size() - 4) +
           R"("1"},)" + kNodeWritten.substr(0, kNodeWritten.size() - 4) + R"("2"}]})",
       ""},
  };
  for (const auto& c : cases) expect_roads<CrossReferenceRegistryReader>(c);
  // Only the Optional wrapper turns null into an absent registry; within the registry a null
  // member is still an error.
  expect_roads<json::Optional<CrossReferenceRegistryReader>>({"null", "ok null", ""});
  // Input that is not JSON fails before there is a tree to walk, so here the tree road's message
  // carries a position as well. The text runs out after column 3.
  expect_roads<json::Optional<CrossReferenceRegistryReader>>(
      {"nul", "EOF while parsing a value at line 1 column 3",
       "EOF while parsing a value at line 1 column 3"});
  // The first letter commits the parser to null, so the error falls on the i in column 2, not on
  // the whole word.
  expect_roads<json::Optional<CrossReferenceRegistryReader>>(
      {"nil", "expected ident at line 1 column 2", "expected ident at line 1 column 2"});
}

}  // namespace
