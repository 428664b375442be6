// The core road wraps the reading error; identifiers read on both sources,
// their errors placed by the enclosing container.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "vmr/core/json_road.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/default_readers.hpp"

namespace {

using vmr::core::Ulid;
using vmr::core::UlidKey;
using vmr::core::UlidReader;

constexpr std::string_view kId = "01ARZ3NDEKTSV4RRFFQ69G5FAV";

TEST(CoreRoad, WrapsTheReadingErrorAsSerializationError) {
  const auto v = vmr::core::read_document_text<vmr::json::U8>("\n 300");
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, vmr::core::DocumentOpErrorKind::SerializationError);
  EXPECT_EQ(v.error().display(), "Serialization error: invalid value: integer `300`, expected u8 at line 2 column 4");
  EXPECT_EQ(*vmr::core::read_document_text<vmr::json::U8>("7"), 7);
}

// A record with a required identifier and an optional text.
struct Node {
  Ulid id;
  std::optional<std::string> label;
};
const vmr::json::RecordDescriptor<Node>& node_descriptor() {
  static const vmr::json::RecordDescriptor<Node> d(
      "struct Node", {vmr::json::required<&Node::id, UlidReader>("id"), vmr::json::optional<&Node::label>("label")});
  return d;
}
using NodeReader = vmr::json::RecordOf<Node, &node_descriptor>;

TEST(CoreRoad, RecordErrorsCarryThePrefixAndThePosition) {
  const struct {
    std::string_view input;
    std::string_view display;
  } cases[] = {
      {"{}", "Serialization error: missing field `id` at line 1 column 2"},
      {R"({"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","id":null})", "Serialization error: duplicate field `id` at line 1 column 39"},
      // The identifier error is placed after the closing brace of its object.
      {"{\"label\":\"x\",\"id\":\"abc\" }", "Serialization error: ULID string must be 26 characters long at line 1 column 25"},
      {R"(["01ARZ3NDEKTSV4RRFFQ69G5FAV"])", "Serialization error: invalid length 1, expected struct Node with 2 elements at line 1 column 30"},
      {R"(["01ARZ3NDEKTSV4RRFFQ69G5FAV",null] [])", "Serialization error: trailing characters at line 1 column 37"},
  };
  for (const auto& c : cases) {
    const auto v = vmr::core::read_document_text<NodeReader>(c.input);
    ASSERT_FALSE(v) << c.input;
    EXPECT_EQ(v.error().display(), c.display) << c.input;
  }
  const auto ok = vmr::core::read_document_text<NodeReader>(R"({"label":null,"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV"})");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->label);
}

TEST(UlidJson, ReadsAndPlacesItsErrors) {
  using vmr::json::read_text;
  using vmr::json::read_text_through_tree;
  const auto lower = read_text<UlidReader>("\"01arz3ndektsv4rrffq69g5fav\"");
  ASSERT_TRUE(lower);
  EXPECT_EQ(*lower, *vmr::core::parse_ulid(kId));
  EXPECT_EQ(read_text<UlidReader>("5").error().display(), "invalid type: integer `5`, expected a string at line 1 column 1");
  EXPECT_EQ(read_text<UlidReader>("\"8ZZZZZZZZZZZZZZZZZZZZZZZZZ\"").error().display(),
            "ULID value exceeds 128 bits at line 1 column 28");
  // A bad identifier inside a list is placed after the list's closing bracket.
  using Ids = vmr::json::List<UlidReader>;
  EXPECT_EQ(read_text<Ids>("[\"abc\" ]  ").error().display(),
            "ULID string must be 26 characters long at line 1 column 8");
  EXPECT_EQ(read_text_through_tree<Ids>("[\"abc\"]").error().display(), "ULID string must be 26 characters long");
  // Map keys: the same id in two cases; from a tree the lower-case key sorts last and wins.
  using ById = vmr::json::Map<std::map<Ulid, std::string>, UlidKey, vmr::json::String>;
  const std::string text = "{\"" + std::string(kId) + "\":\"upper\",\"01arz3ndektsv4rrffq69g5fav\":\"lower\"}";
  EXPECT_EQ(read_text<ById>(text)->begin()->second, "lower");
  EXPECT_EQ(read_text_through_tree<ById>(text)->begin()->second, "lower");
  EXPECT_EQ(read_text<ById>("{\"I0000000000000000000000000\":\"x\"}").error().display(),
            "Invalid character in ULID string at line 1 column 29");
}

}  // namespace
