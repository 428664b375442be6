// What a record table gives beyond reading one record: the model's own
// defaults for absent fields, the write rules and faults of the writer, the
// raw text and position of map keys, and the checks made when it is built.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vmr/json/record_reader.hpp"
#include "vmr/json/road.hpp"

namespace {

using namespace vmr::json;

// Non-zero defaults held by the type itself.
struct Cap {
  bool enabled = false;
  std::size_t lines = 3;
  std::optional<std::string> font;
  std::uint16_t weight = 700;
  float margin = 6.0f;
  std::vector<std::uint32_t> stops;
  std::optional<float> size;
  friend bool operator==(const Cap&, const Cap&) = default;
};

// Built on the first call and shared by reference afterwards. The order of the entries is the
// order of the written members and also of the positional form: `enabled` comes first, which is
// why `[true]` sets it.
const RecordDescriptor<Cap>& cap_descriptor() {
  static const RecordDescriptor<Cap> d("struct Cap",
                                       {
                                           required<&Cap::enabled>("enabled"),
                                           defaulted<&Cap::lines>("lines"),
                                           defaulted<&Cap::font>("font").omit_when_absent(),
                                           defaulted<&Cap::weight>("weight"),
                                           defaulted<&Cap::margin>("margin"),
                                           defaulted<&Cap::stops>("stops").omit_when_empty(),
                                           defaulted<&Cap::size>("size").null_when_absent(),
                                       });
  return d;
}
using CapReader = RecordOf<Cap, &cap_descriptor>;

struct Shelf {
  std::vector<Cap> caps;
};
const RecordDescriptor<Shelf>& shelf_descriptor() {
  static const RecordDescriptor<Shelf> d("struct Shelf",
                                         {required<&Shelf::caps, List<CapReader>>("caps")});
  return d;
}
using ShelfReader = RecordOf<Shelf, &shelf_descriptor>;

// Uses EXPECT_TRUE because a fatal assertion returns without a value and cannot stand in a
// function that returns a string.
std::string written(const Cap& cap) {
  std::string out;
  Writer w(out, Layout::kCompact);
  EXPECT_TRUE(CapReader::write(w, cap));
  return out;
}

TEST(RecordTable, AbsentFieldsKeepTheModelsDefaultsOnEveryRoad) {
  Cap expected;
  expected.enabled = true;
  // The object form and the positional array; the array ends after one element, so the other six
  // fields count as absent.
  for (const std::string_view text : {R"({"enabled":true})", "[true]"}) {
    const auto from_text = read_text<CapReader>(text);
    ASSERT_TRUE(from_text) << from_text.error().display();
    EXPECT_EQ(*from_text, expected) << text;
    const auto from_tree = read_text_through_tree<CapReader>(text);
    ASSERT_TRUE(from_tree) << from_tree.error().display();
    EXPECT_EQ(*from_tree, expected) << text;
  }
}

TEST(RecordTable, WritesEachFieldByItsRule) {
  Cap cap;
  // An absent font and empty stops leave no member at all, while an absent size is still written
  // as null. Fields that equal their default, such as lines, are written too.
  EXPECT_EQ(written(cap), R"({"enabled":false,"lines":3,"weight":700,"margin":6.0,"size":null})");
  cap.font = "Frank";
  cap.stops = {1, 2};
  cap.size =
      std::numeric_limits<float>::quiet_NaN();  // an optional number that is not finite is null
  EXPECT_EQ(
      written(cap),
      R"({"enabled":false,"lines":3,"font":"Frank","weight":700,"margin":6.0,"stops":[1,2],"size":null})");
  // A finite size replaces the NaN before the round trip, since NaN is unequal even to itself and
  // the comparison could not hold.
  cap.size = 12.5f;
  const auto back = read_text<CapReader>(written(cap));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, cap);
}

TEST(RecordTable, AWriteFaultNamesThePathOfTheValue) {
  Shelf shelf;
  shelf.caps.resize(3);
  // margin is a plain float, so unlike the optional size it cannot be written as null and infinity
  // is a fault. The other two caps keep 6.0, which leaves index 1 as the only faulty one.
  shelf.caps[1].margin = std::numeric_limits<float>::infinity();
  std::string out;
  Writer w(out, Layout::kCompact);
  const auto status = ShelfReader::write(w, shelf);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().path, "caps[1].margin");
  EXPECT_EQ(status.error().reason, "is not a finite number");
}

TEST(RecordTable, SizeFieldsReadAsUsize) {
  // The position is that of the number's last character: in this text the minus sign is column 25
  // and the 1 is column 26.
  EXPECT_EQ(read_text<CapReader>(R"({"enabled":true,"lines":-1})").error().display(),
            "invalid value: integer `-1`, expected usize at line 1 column 26");
}

// A key reader that wants plain digits: it sees the key as written and
// places its error at the offending byte.
struct DigitKey {
  using Value = std::uint32_t;
  static ReadResult<std::uint32_t> from_key(const MapKey& key) {
    // Checked before the digits, since the loop below would otherwise report the backslash as "not
    // a digit".
    if (key.has_escapes())
      return read_failure(key.error_at(key.raw.find('\\'), "escape in a number key"));
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < key.raw.size(); ++i) {
      if (key.raw[i] < '0' || key.raw[i] > '9') return read_failure(key.error_at(i, "not a digit"));
      // For "12", n goes from 0 to 1 to 12.
      n = n * 10 + static_cast<std::uint32_t>(key.raw[i] - '0');
    }
    return n;
  }
  static std::string to_key(std::uint32_t n) { return std::to_string(n); }
};
using ByNumber = Map<std::map<std::uint32_t, bool>, DigitKey, Bool>;

TEST(RecordTable, KeyReadersSeeTheRawKeyAndItsPosition) {
  // On the second line the space, the quote and the 3 take columns 1 to 3, so index 1 of the raw
  // key, the x, is column 4.
  EXPECT_EQ(read_text<ByNumber>("{\"12\":true,\n \"3x\":false}").error().display(),
            "not a digit at line 2 column 4");
  EXPECT_EQ(read_text<ByNumber>(R"({"1\u0032":true})").error().display(),
            "escape in a number key at line 1 column 4");
  // From a tree the escape is gone and no error has a position.
  EXPECT_EQ(read_text_through_tree<ByNumber>(R"({"1\u0032":true})")->begin()->first, 12u);
  EXPECT_EQ(read_text_through_tree<ByNumber>(R"({"3x":true})").error().display(), "not a digit");
}

TEST(RecordTableDeathTest, ATableThatBreaksItsRulesStopsWhenBuilt) {
  // The block runs in a child process that must die, and its error output is matched against the
  // text as a regular expression.
  EXPECT_DEATH(
      {
        struct P {
          std::string a;
        };
        RecordDescriptor<P> d("struct P", {required<&P::a>("a"), required<&P::a>("a")});
      },
      "record table of struct P: field `a` is declared twice");
  // A plain std::string has no absent state to test, so omit_when_absent is refused for it when
  // the table is built.
  EXPECT_DEATH(
      {
        struct P {
          std::string a;
        };
        RecordDescriptor<P> d("struct P", {defaulted<&P::a>("a").omit_when_absent()});
      },
      "field `a` is not optional");
}

}  // namespace
