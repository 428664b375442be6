// The dependency tracker on the text and tree roads: its record, its sets,
// and the page numbers written as map keys.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "road_cases.hpp"
#include "vmr/core/dependency_tracker_json.hpp"
#include "vmr/json/default_readers.hpp"

namespace {

using namespace vmr::core;
using namespace vmr::core::road_cases;
namespace json = vmr::json;

constexpr const char* kNotANumber = "invalid value: expected key to be a number in quotes";
using PageNodesReader = json::default_reader_t<decltype(DocumentDependencyTracker::page_to_nodes)>;
using OptionalTracker = json::Optional<DependencyTrackerReader>;

// The key between the quotes of `{"KEY": []}`, so that the text road's
// columns count from 3 for its first byte.
Row key(std::string k, std::string text, std::string tree = "") {
  return Row{"{\"" + k + "\": []}", std::move(text), std::move(tree)};
}

TEST(PageNumberKeys, HoldOneJsonIntegerBetweenTheQuotes) {
  const std::string ok7 = R"(ok {"7":[]})";
  const Row cases[] = {
      key("7", ok7),
      key("18446744073709551615", R"(ok {"18446744073709551615":[]})"),
      key("07", "invalid number at line 1 column 4", "invalid number at line 1 column 2"),
      // The number must end at the closing quote; the tree road reads the key as a text of its own.
      key("7 ", "expected `\"` at line 1 column 4", kNotANumber),
      key("7a", "expected `\"` at line 1 column 4", kNotANumber),
      key(" 7", std::string(kNotANumber) + " at line 1 column 3", kNotANumber),
      key("+7", std::string(kNotANumber) + " at line 1 column 3", kNotANumber),
      key("x", std::string(kNotANumber) + " at line 1 column 3", kNotANumber),
      key("", std::string(kNotANumber) + " at line 1 column 3", kNotANumber),
      // The usize rule of a value; on the tree road the column within the key.
      key("-1", "invalid value: integer `-1`, expected usize at line 1 column 4",
          "invalid value: integer `-1`, expected usize at line 1 column 2"),
      key("1.5", "invalid type: floating point `1.5`, expected usize at line 1 column 5",
          "invalid type: floating point `1.5`, expected usize at line 1 column 3"),
      key("-0", "invalid type: floating point `-0.0`, expected usize at line 1 column 4",
          "invalid type: floating point `-0.0`, expected usize at line 1 column 2"),
      key("18446744073709551616",
          "invalid type: floating point `1.8446744073709552e+19`, expected usize at line 1 column "
          "22",
          "invalid type: floating point `1.8446744073709552e+19`, expected usize at line 1 column "
          "20"),
      // An escape is no digit where the key is written; the tree holds the decoded text.
      key("\\u0037", std::string(kNotANumber) + " at line 1 column 3", ok7),
      key("7\\u0037", "expected `\"` at line 1 column 4", R"(ok {"77":[]})"),
  };
  for (const auto& c : cases) expect_roads<PageNodesReader>(c);
}

TEST(PageNumberKeys, ALaterKeyOfTheSamePageWins) {
  const std::string later = std::string(R"(ok {"7":[")") + kId + "\"]}";
  expect_roads<PageNodesReader>({std::string(R"({"7": [], "7": [")") + kId + "\"]}", later, later});
  expect_roads<PageNodesReader>({std::string(R"({"3": [")") + kId + "\", \"" + kId + "\"]}",
                                 std::string(R"(ok {"3":[")") + kId + "\"]}", ""});
}

// The six fields of a tracker, one of them replaced by `value`.
std::string tracker_with(const std::string& field, const std::string& value) {
  std::map<std::string, std::string> fields{{"revision", "0"},       {"node_to_pages", "{}"},
                                            {"page_to_nodes", "{}"}, {"anchor_to_page", "{}"},
                                            {"dirty_nodes", "[]"},   {"dirty_pages", "[]"}};
  if (!field.empty()) fields[field] = value;
  std::string out = "{";
  for (const char* k : {"revision", "node_to_pages", "page_to_nodes", "anchor_to_page",
                        "dirty_nodes", "dirty_pages"}) {
    if (out.size() > 1) out += ", ";
    out += std::string("\"") + k + "\": " + fields[k];
  }
  return out + "}";
}

std::string written_with(const std::string& field, const std::string& value) {
  std::string s = tracker_with(field, value);
  std::string out = "ok ";
  for (const char c : s)
    if (c != ' ') out += c;
  return out;
}

TEST(DependencyTracker, RecordFormsAndTheirErrors) {
  const std::string empty = written_with("", "");
  const Row cases[] = {
      {tracker_with("", ""), empty, ""},
      {"[0, {}, {}, {}, [], []]", empty, ""},
      {"{}", "missing field `revision` at line 1 column 2", ""},
      {R"({"dirty_pages": []})", "missing field `revision` at line 1 column 19", ""},
      {R"({"revision": 0, "node_to_pages": {}, "page_to_nodes": {}, "anchor_to_page": {}})",
       "missing field `dirty_nodes` at line 1 column 79", ""},
      {"[]",
       "invalid length 0, expected struct DocumentDependencyTracker with 6 elements at line 1 "
       "column 2",
       ""},
      {"[0]",
       "invalid length 1, expected struct DocumentDependencyTracker with 6 elements at line 1 "
       "column 3",
       ""},
      {"[0, {}, {}, {}, [], [], 0]", "trailing characters at line 1 column 25",
       "invalid length 7, expected fewer elements in array"},
      {"true",
       "invalid type: boolean `true`, expected struct DocumentDependencyTracker at line 1 column 4",
       ""},
      {tracker_with("revision", "18446744073709551615"),
       written_with("revision", "18446744073709551615"), ""},
      {tracker_with("revision", "-1"),
       "invalid value: integer `-1`, expected u64 at line 1 column 15", ""},
      {tracker_with("revision", "1.0"),
       "invalid type: floating point `1.0`, expected u64 at line 1 column 16", ""},
      {tracker_with("revision", "null"), "invalid type: null, expected u64 at line 1 column 17",
       ""},
      {tracker_with("node_to_pages", "null"),
       "invalid type: null, expected a map at line 1 column 37", ""},
      {tracker_with("dirty_nodes", "{}"),
       "invalid type: map, expected a sequence at line 1 column 95", ""},
      // A key met twice: an error on the text road; the tree kept the later value.
      {R"({"revision": 1, "revision": 2, "node_to_pages": {}, "page_to_nodes": {}, "anchor_to_page": {},
         "dirty_nodes": [], "dirty_pages": []})",
       "duplicate field `revision` at line 1 column 26", written_with("revision", "2")},
      {tracker_with("", "").replace(1, 0, R"("version": {"a": [1, {}]}, )"), empty, ""},
  };
  for (const auto& c : cases) expect_roads<DependencyTrackerReader>(c);
  expect_roads<OptionalTracker>({" null", "ok null", ""});
}

TEST(DependencyTracker, MembersAreReadInTheOrderOfTheirRoad) {
  // The text road meets `revision` first; the tree road sorts `anchor_to_page` before it.
  expect_roads<DependencyTrackerReader>(
      {R"({"revision": "x", "anchor_to_page": [], "node_to_pages": {}, "page_to_nodes": {}, "dirty_nodes": [],
          "dirty_pages": []})",
       "invalid type: string \"x\", expected u64 at line 1 column 16",
       "invalid type: sequence, expected a map"});
}

TEST(DependencyTracker, SetsHoldEachMemberOnceAndMapsKeepTheLaterEntry) {
  const std::string id_set = std::string("[\"") + kId + "\"]";
  const Row cases[] = {
      {tracker_with("dirty_pages", "[5, 2, 5]"), written_with("dirty_pages", "[2,5]"), ""},
      {tracker_with("dirty_pages", "[5, -2]"),
       "invalid value: integer `-2`, expected usize at line 1 column 120", ""},
      {tracker_with("dirty_nodes",
                    std::string("[\"") + kId + "\", \"01arz3ndektsv4rrffq69g5fav\"]"),
       written_with("dirty_nodes", id_set), ""},
      {tracker_with("anchor_to_page", R"({"a": 7, "": 0, "a": 9})"),
       written_with("anchor_to_page", R"({"":0,"a":9})"),
       written_with("anchor_to_page", R"({"":0,"a":9})")},
      {tracker_with("anchor_to_page", R"({"a": "7"})"),
       "invalid type: string \"7\", expected usize at line 1 column 85", ""},
      // The same paragraph in capitals and in small letters: the later wins on the text
      // road, and on the tree road the small letters, which sort later.
      {tracker_with("node_to_pages",
                    std::string(R"({"01arz3ndektsv4rrffq69g5fav": [1, 2], ")") + kId + "\": [4]}"),
       written_with("node_to_pages", std::string("{\"") + kId + "\":[4]}"),
       written_with("node_to_pages", std::string("{\"") + kId + "\":[1,2]}")},
      {tracker_with("node_to_pages", R"({"01ARZ3NDEKTSV4RRFFQ69G5FA": []})"),
       "ULID string must be 26 characters long at line 1 column 61", ""},
      {tracker_with("node_to_pages", std::string("{\"") + kId + "\": 3}"),
       "invalid type: integer `3`, expected a sequence at line 1 column 65", ""},
      {tracker_with("page_to_nodes", std::string(R"({"7": ")") + kId + "\"}"),
       std::string("invalid type: string \"") + kId + "\", expected a sequence at line 1 column 88",
       ""},
  };
  for (const auto& c : cases) expect_roads<DependencyTrackerReader>(c);
}

}  // namespace
