// The writer's value-tree target: the tree that answers are handed on as,
// and its compact text.
#include "vmr/json/tree_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vmr/json/record_reader.hpp"

namespace {

using namespace vmr::json;

struct Sample {
  float size = 0;
  std::optional<float> delta;
  std::vector<float> stops;
  std::string name;
};

// Table order is the order of text output; the tree sorts its keys, so there `name` comes before
// `size`.
const RecordDescriptor<Sample>& sample_descriptor() {
  static const RecordDescriptor<Sample> d("struct Sample",
                                          {
                                              required<&Sample::size>("size"),
                                              defaulted<&Sample::delta>("delta").omit_when_absent(),
                                              required<&Sample::stops>("stops"),
                                              required<&Sample::name>("name"),
                                          });
  return d;
}
using SampleReader = RecordOf<Sample, &sample_descriptor>;

TEST(TreeWriter, ObjectsSortTheirKeysAndAKeyPutAgainReplacesItsValue) {
  nlohmann::json tree;
  Writer w(tree);
  w.begin_object();
  w.key("zeta");
  w.begin_array();
  w.begin_object();
  w.key("b");
  w.uint_value(2);
  w.key("a");
  w.int_value(-1);
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null_value();
  w.end_array();
  // The longer key goes in first, yet its prefix footnote_apparatus sorts ahead of it. The second
  // footnote_apparatus then replaces "first" without adding a member.
  w.key("footnote_apparatuses");
  w.bool_value(true);
  w.key("footnote_apparatus");
  w.string_value("first");
  w.key("footnote_apparatus");
  w.string_value("ש");
  w.end_object();
  EXPECT_EQ(w.depth(), 0u);
  EXPECT_EQ(
      compact_text(tree),
      R"({"footnote_apparatus":"ש","footnote_apparatuses":true,"zeta":[{"a":-1,"b":2},[],null]})");
  // is_number_integer also holds for unsigned numbers, so the check on b is the stricter one:
  // uint_value must keep the unsigned kind.
  EXPECT_TRUE(tree["zeta"][0]["b"].is_number_unsigned());
  EXPECT_TRUE(tree["zeta"][0]["a"].is_number_integer());
}

TEST(TreeWriter, F32IsTheDoubleOfTheSameValueAndNonFiniteIsNull) {
  struct Case {
    float value;
    const char* text;
  };
  // 12.3f is only the float nearest to 12.3, and widening it to double is exact, so the text shows
  // the float's own value in double digits. 0.5 and 72 are exact as floats and gain no digits.
  const Case cases[] = {
      {12.3f, "12.300000190734863"},
      {0.33f, "0.33000001311302185"},
      {0.5f, "0.5"},
      {72.0f, "72.0"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    nlohmann::json tree;
    Writer w(tree);
    w.f32_value(c.value);
    EXPECT_EQ(compact_text(tree), c.text) << c.value;
  }
}

TEST(TreeWriter, RecordTablesWriteTheSameMembersAsTextWithNonFiniteNumbersAsNull) {
  Sample s;
  s.size = 12.3f;
  s.stops = {1.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
  s.name = "n";
  auto tree = write_tree<SampleReader>(s);
  // The NaN in stops is no fault on this road: it becomes null and the write succeeds.
  ASSERT_TRUE(tree);
  EXPECT_EQ(compact_text(*tree),
            R"({"name":"n","size":12.300000190734863,"stops":[1.5,null,2.0]})");

  // The document's text refuses what the tree holds as null.
  std::string out;
  Writer text(out, Layout::kCompact);
  // Text follows table order: size is written, the absent delta is skipped, and the write fails at
  // the second stop.
  auto refused = SampleReader::write(text, s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().path, "stops[1]");

  // The same Sample again: delta is now present and appears, while the cleared stops stay as []
  // because their entry has no omit_when_empty.
  s.size = std::numeric_limits<float>::infinity();
  s.delta = 0.25f;
  s.stops.clear();
  tree = write_tree<SampleReader>(s);
  ASSERT_TRUE(tree);
  EXPECT_EQ(compact_text(*tree), R"({"delta":0.25,"name":"n","size":null,"stops":[]})");
}

}  // namespace
