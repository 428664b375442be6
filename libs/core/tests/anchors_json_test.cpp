// Text anchors, anchor definitions, commentary links and the multi-flow
// anchor map on the text and tree roads.
#include <gtest/gtest.h>

#include <string>

#include "road_cases.hpp"
#include "vmr/core/anchors_json.hpp"

namespace {

using namespace vmr::core;
using namespace vmr::core::road_cases;

// Already in the form the writer produces, with no spaces and an upper-case id, so the same string
// serves as input and as expected output.
const std::string kAnchor = R"({"node_id":")" + kId + R"(","offset_key":"a0","bias":"After"})";

// An anchor may come as an object or as an array, and bias as a plain string or as a one-key
// object holding null. Whatever the input form, the output is an object with the id in capitals,
// as the row with kIdLower shows.
TEST(TextAnchorJson, FormsAndErrors) {
  // Each row holds the input, the text road's answer and, where it is spelled out, a separate
  // answer for the tree road. Those separate errors carry no line or column. With a fourth array
  // element the text road stops at column 47, where a closing bracket was due, while the tree road
  // already knows the length is 4.
  const Row cases[] = {
      {kAnchor, "ok " + kAnchor, ""},
      {"[\"" + kIdLower + "\", \"~~\", {\"Before\": null}]",
       "ok {\"node_id\":\"" + kId + R"(","offset_key":"~~","bias":"Before"})", ""},
      {"[\"" + kId + "\", \"a0\"]",
       "invalid length 2, expected struct TextAnchor with 3 elements at line 1 column 36", ""},
      {"[\"" + kId + "\", \"a0\", \"After\", 1]", "trailing characters at line 1 column 47",
       "invalid length 4, expected fewer elements in array"},
      {R"({"node_id": ")" + kId + R"(", "offset_key": "a0"})",
       "missing field `bias` at line 1 column 61", ""},
      {"null", "invalid type: null, expected struct TextAnchor at line 1 column 4", ""},
      // With two bad members the text road reports the first written, the tree road `bias`.
      {R"({"node_id": "x", "offset_key": 1, "bias": "Middle"})",
       "ULID string must be 26 characters long at line 1 column 15",
       "unknown variant `Middle`, expected `Before` or `After`"},
      {R"({"node_id": ")" + kId + R"(", "offset_key": 1, "bias": "After"})",
       "invalid type: integer `1`, expected a string at line 1 column 57", ""},
      {R"({"node_id": ")" + kId + R"(", "offset_key": "a", "bias": {"After": 1}})",
       "invalid type: integer `1`, expected unit at line 1 column 80", ""},
      {R"({"bias": "After", "bias": "After"})", "duplicate field `bias` at line 1 column 24",
       "missing field `node_id`"},
  };
  for (const auto& c : cases) expect_roads<TextAnchorReader>(c);
}

// The label is the last of five elements, so an array of four is complete. A null label reads like
// one left off, and neither is written back. The length error still says 5 elements, counting the
// label.
TEST(AnchorDefinitionJson, LabelMayBeLeftOffAndTheRestIsRequired) {
  // Left without brackets so that each row can close the array itself or add a fifth element
  // first.
  const std::string head = R"("a1", "main", ")" + kId + "\", " + kAnchor;
  const std::string written = R"(ok {"id":"a1","primary_flow_id":"main","primary_node_id":")" +
                              kId + R"(","primary_anchor":)" + kAnchor;
  // With two required fields missing, the error names the one that comes first in the record:
  // primary_flow_id, not primary_anchor. A repeated key is caught even when its first value was
  // null. On the tree road the repeats have merged into one entry, so the missing id is reported
  // instead.
  const Row cases[] = {
      {"[" + head + "]", written + "}", ""},
      {"[" + head + ", null]", written + "}", ""},
      {"[" + head + ", \"א\"]", written + R"(,"label":"א"})", ""},
      {R"(["a1", "main", ")" + kId + "\"]",
       "invalid length 3, expected struct AnchorDefinition with 5 elements at line 1 column 44",
       ""},
      {R"({"id": "a1", "primary_node_id": ")" + kId + "\"}",
       "missing field `primary_flow_id` at line 1 column 61", ""},
      {R"({"label": null, "label": "x"})", "duplicate field `label` at line 1 column 23",
       "missing field `id`"},
  };
  for (const auto& c : cases) expect_roads<AnchorDefinitionReader>(c);
}

// Leaving priority off gives 0, and the 0 is written back. Unlike the label of an anchor
// definition, an explicit null is refused here.
TEST(CommentaryLinkJson, PriorityIsZeroWhenLeftOff) {
  const std::string head = R"("rashi", ")" + kId + R"(", "a1")";
  // Stops right after the priority key, so each row supplies the number and the closing brace.
  const std::string written = R"(ok {"commentary_flow_id":"rashi","commentary_node_id":")" + kId +
                              R"(","anchor_id":"a1","priority":)";
  const std::string object = R"({"commentary_flow_id": "rashi", "commentary_node_id": ")" + kId +
                             R"(", "anchor_id": "a1")";
  // The values 4294967295 and 4294967296 stand on either side of the largest 32-bit unsigned
  // number. Keys match by exact case: "Priority" is passed over as unknown and the result stays 0.
  // The column of a number error is that of its last digit, as with -1, which fills columns 116
  // and 117.
  const Row cases[] = {
      {"[" + head + "]", written + "0}", ""},
      {object + "}", written + "0}", ""},
      {object + R"(, "Priority": 5})", written + "0}", ""},
      {object + R"(, "priority": 4294967295})", written + "4294967295}", ""},
      {object + R"(, "priority": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 125", ""},
      {object + R"(, "priority": -1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 117", ""},
      {object + R"(, "priority": null})", "invalid type: null, expected u32 at line 1 column 119",
       ""},
      {R"(["rashi", ")" + kId + "\"]",
       "invalid length 2, expected struct CommentaryLink with 4 elements at line 1 column 39", ""},
      {"[" + head + ", 1, 2]", "trailing characters at line 1 column 50",
       "invalid length 5, expected fewer elements in array"},
      {"{}", "missing field `commentary_flow_id` at line 1 column 2", ""},
      {R"({"commentary_flow_id": "rashi"})",
       "missing field `commentary_node_id` at line 1 column 31", ""},
      {R"({"commentary_flow_id": "rashi", "commentary_node_id": ")" + kId + "\"}",
       "missing field `anchor_id` at line 1 column 83", ""},
      {"\"a1\"", "invalid type: string \"a1\", expected struct CommentaryLink at line 1 column 4",
       ""},
  };
  for (const auto& c : cases) expect_roads<CommentaryLinkReader>(c);
}

// Builds input with a space after each colon and comma. The columns expected in the error rows
// count those spaces, so changing the spacing here means working them out again.
std::string anchor_map(const std::string& anchors, const std::string& node_to_anchors,
                       const std::string& links, const std::string& commentary_to_anchor) {
  return R"({"anchors": )" + anchors + R"(, "primary_node_to_anchors": )" + node_to_anchors +
         R"(, "anchor_to_commentaries": )" + links + R"(, "commentary_to_anchor": )" +
         commentary_to_anchor + "}";
}

// The same four maps in the compact form that is written, behind the "ok " that marks success. The
// arguments must already be compact and in sorted key order.
std::string written_map(const std::string& anchors, const std::string& node_to_anchors,
                        const std::string& links, const std::string& commentary_to_anchor) {
  return R"(ok {"anchors":)" + anchors + R"(,"primary_node_to_anchors":)" + node_to_anchors +
         R"(,"anchor_to_commentaries":)" + links + R"(,"commentary_to_anchor":)" +
         commentary_to_anchor + "}";
}

// Even an empty map must be given; an empty object fails on anchors, the first of the four.
TEST(MultiFlowAnchorMapJson, AllFourMapsAreRequired) {
  const std::string empty = written_map("{}", "{}", "{}", "{}");
  // A value of the wrong kind is reported before its opening bracket is consumed: in the row with
  // "[]" for anchors the bracket stands at column 13 and the error says 12. A null is read through
  // first, so its error points at the last letter, column 105.
  const Row cases[] = {
      {anchor_map("{}", "{}", "{}", "{}"), empty, ""},
      {"[{}, {}, {}, {}]", empty, ""},
      {"{}", "missing field `anchors` at line 1 column 2", ""},
      {R"({"anchors": {}})", "missing field `primary_node_to_anchors` at line 1 column 15", ""},
      {"[{}, {}, {}]",
       "invalid length 3, expected struct MultiFlowAnchorMap with 4 elements at line 1 column 12",
       ""},
      {"[{}, {}, {}, {}, {}]", "trailing characters at line 1 column 18",
       "invalid length 5, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct MultiFlowAnchorMap at line 1 column 4", ""},
      {anchor_map("[]", "{}", "{}", "{}"),
       "invalid type: sequence, expected a map at line 1 column 12", ""},
      {anchor_map("{}", "{}", "{}", "null"),
       "invalid type: null, expected a map at line 1 column 105", ""},
      {R"({"anchors": {}, "anchors": {}})", "duplicate field `anchors` at line 1 column 25",
       "missing field `primary_node_to_anchors`"},
  };
  for (const auto& c : cases) expect_roads<MultiFlowAnchorMapReader>(c);
}

// Entries are stored as given, without checking one map against another: a link filed under "a1"
// may name the anchor "other", and a paragraph may point to the anchor "nowhere". Empty lists and
// an empty key are kept as well.
TEST(MultiFlowAnchorMapJson, KeysAreDataAndTheLaterEntryWins) {
  const std::string def = R"({"id": "x", "primary_flow_id": "main", "primary_node_id": ")" + kId +
                          R"(", "primary_anchor": )" + kAnchor + "}";
  // The output form of def, with the spaces gone. The label is missing from both, since an unset
  // one is not written.
  const std::string def_written = R"({"id":"x","primary_flow_id":"main","primary_node_id":")" +
                                  kId + R"(","primary_anchor":)" + kAnchor + "}";
  const std::string link = R"({"commentary_flow_id": "rashi", "commentary_node_id": ")" + kId +
                           R"(", "anchor_id": "other"})";
  // Differs from link by more than spacing: the priority left off in the input appears as 0.
  const std::string link_written = R"({"commentary_flow_id":"rashi","commentary_node_id":")" + kId +
                                   R"(","anchor_id":"other","priority":0})";
  // In the row with the id in both cases, the text road lets the later entry win, giving the list
  // with "a1". The tree road sees two separate text keys in byte order; capitals sort before small
  // letters, so the small-letter key comes last and "z" wins. The three bad keys at the end are
  // each refused for another reason: 25 characters, the letter U, and a leading 8 that does not
  // fit in 128 bits.
  const Row cases[] = {
      // Text keys sort by their bytes; a definition's `id` need not be its key.
      {anchor_map(
           R"({"b": )" + def + R"(, "a": )" + def + R"(, "B": )" + def + R"(, "ab": )" + def + "}",
           "{}", "{}", "{}"),
       written_map(R"({"B":)" + def_written + R"(,"a":)" + def_written + R"(,"ab":)" + def_written +
                       R"(,"b":)" + def_written + "}",
                   "{}", "{}", "{}"),
       ""},
      // A list keeps its repeats; the same paragraph written in small letters is one key.
      {anchor_map("{}", R"({")" + kIdLower + R"(": ["z"], ")" + kId + R"(": ["a1", "a1", ""]})",
                  "{}", "{}"),
       written_map("{}", R"({")" + kId + R"(":["a1","a1",""]})", "{}", "{}"),
       written_map("{}", R"({")" + kId + R"(":["z"]})", "{}", "{}")},
      {anchor_map("{}", "{}", R"({"a1": [)" + link + ", " + link + R"(], "a1": [)" + link + "]}",
                  "{}"),
       written_map("{}", "{}", R"({"a1":[)" + link_written + "]}", "{}"), ""},
      {anchor_map("{}", "{}", R"({"a1": [], "": []})", "{}"),
       written_map("{}", "{}", R"({"":[],"a1":[]})", "{}"), ""},
      {anchor_map("{}", "{}", R"({"a1": )" + link + "}", "{}"),
       "invalid type: map, expected a sequence at line 1 column 80", ""},
      {anchor_map("{}", "{}", "{}", R"({")" + kId + R"(": "nowhere"})"),
       written_map("{}", "{}", "{}", R"({")" + kId + R"(":"nowhere"})"), ""},
      {anchor_map("{}", "{}", "{}", R"({")" + kId + R"(": 1})"),
       "invalid type: integer `1`, expected a string at line 1 column 133", ""},
      {anchor_map("{}", "{}", "{}", R"({"01ARZ3NDEKTSV4RRFFQ69G5FA": "a"})"),
       "ULID string must be 26 characters long at line 1 column 129", ""},
      {anchor_map("{}", "{}", "{}", R"({"0UARZ3NDEKTSV4RRFFQ69G5FAV": "a"})"),
       "Invalid character in ULID string at line 1 column 130", ""},
      {anchor_map("{}", "{}", "{}", R"({"81ARZ3NDEKTSV4RRFFQ69G5FAV": "a"})"),
       "ULID value exceeds 128 bits at line 1 column 130", ""},
  };
  for (const auto& c : cases) expect_roads<MultiFlowAnchorMapReader>(c);
}

// Two entries are bad in different ways, so the message shows which was met first. The text road
// goes in written order and stops at the closing brace of c, column 29. The tree road goes in key
// order and meets a first, whose id is a number; that type error comes before any word of its
// missing fields.
TEST(MultiFlowAnchorMapJson, TheFirstBadEntryOfItsRoadIsReported) {
  const std::string bad = R"({"id": "x"})";
  // Stands between the two bad entries and is complete, so it cannot be the source of either
  // message.
  const std::string good = R"({"id": "x", "primary_flow_id": "main", "primary_node_id": ")" + kId +
                           R"(", "primary_anchor": )" + kAnchor + "}";
  // Written c, a, b: the text road fails on c, the tree road on a.
  expect_roads<MultiFlowAnchorMapReader>(
      {anchor_map(R"({"c": )" + bad + R"(, "b": )" + good + R"(, "a": {"id": 1}})", "{}", "{}",
                  "{}"),
       "missing field `primary_flow_id` at line 1 column 29",
       "invalid type: integer `1`, expected a string"});
}

}  // namespace
