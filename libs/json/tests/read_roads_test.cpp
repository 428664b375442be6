// The reading engine on both sources, one row per input: what the text road
// and the tree road (text built into a tree, then read from it) give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vmr/base/utf8.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/variant_reader.hpp"

namespace {

using namespace vmr::json;

// The order must match the names in KindReader::table, because write casts an enumerator straight
// to a table index: CommentB is 2, and so is the position of its name.
enum class Kind : std::uint8_t { Main, CommentA, CommentB, Footnote };

// Shows the shape that the readers in this test share: a Value type, a read template that works on
// either source, and a write. Reading and writing use one table, so the names cannot drift apart.
struct KindReader {
  using Value = Kind;
  static const VariantTable& table() {
    static const std::string_view names[] = {"Main", "CommentA", "CommentB", "Footnote"};
    // Built on the first call, which keeps it independent of the order in which static objects are
    // initialized.
    static const VariantTable t = VariantTable::units(names);
    return t;
  }
  template <class S>
  static ReadResult<Kind> read(S& src) {
    return read_unit_variant<Kind>(src, table());
  }
  static WriteStatus write(Writer& w, Kind k) {
    write_unit_variant(w, table(), static_cast<std::size_t>(k));
    return {};
  }
};

// A record with every presence rule: a required `id`, a defaulted count, an
// optional label (its array element must be given), a defaulted enum and list.
struct Sample {
  // The members stand in the order of the descriptor, which is also the order of the array form
  // and of the written keys: `["a",1,null]` fills id, count and label.
  std::string id;
  std::uint64_t count = 0;
  std::optional<std::string> label;
  Kind kind = Kind::Main;
  std::vector<std::string> tags;
};

const RecordDescriptor<Sample>& sample_descriptor() {
  // The default of 7 differs on purpose from the member's initializer of 0, so a row that shows 7
  // proves that the default function ran. kind and tags have no such function and keep their
  // initial values, Main and the empty list.
  static const RecordDescriptor<Sample> d(
      "struct Sample", {required<&Sample::id>("id"), defaulted<&Sample::count>("count", [](Sample& s) { s.count = 7; }),
                        optional<&Sample::label>("label"), defaulted<&Sample::kind, KindReader>("kind"),
                        defaulted<&Sample::tags>("tags")});
  return d;
}
using SampleReader = RecordOf<Sample, &sample_descriptor>;

// A colour-like enumeration with struct variants.
struct Rgb {
  float r = 0, g = 0, b = 0;
};
const RecordDescriptor<Rgb>& rgb_descriptor() {
  // The first string is what errors print after "expected", as in "invalid length 2, expected
  // struct variant Paint::Rgb with 3 elements".
  static const RecordDescriptor<Rgb> d("struct variant Paint::Rgb",
                                       {required<&Rgb::r>("r"), required<&Rgb::g>("g"), required<&Rgb::b>("b")});
  return d;
}
// The value keeps the three colours but not the variant they came from: None yields an all-zero
// Rgb. write gives the bare record, so a row that reads `{"Rgb":{"b":1,"g":0.5,"r":0}}` expects
// `{"r":0.0,"g":0.5,"b":1.0}`, in the order of the descriptor.
struct PaintReader {
  using Value = Rgb;
  template <class S>
  static ReadResult<Rgb> read(S& src) {
    // The content kind decides which spelling is accepted: the bare string "Rgb" names a known
    // variant but is refused, because that variant needs content.
    static const VariantTable table{{"None", VariantContent::kUnit}, {"Rgb", VariantContent::kStruct}};
    // The first callback answers for a variant without content, the second reads the content of
    // one that has it. Both ignore the index, since the table holds just one variant of each sort.
    return read_variant<Rgb>(
        src, table, [](std::size_t) -> ReadResult<Rgb> { return Rgb{}; },
        [](std::size_t, auto& content) { return read_struct_variant(content, rgb_descriptor()); });
  }
  static WriteStatus write(Writer& w, const Rgb& v) { return write_record(w, rgb_descriptor(), v); }
};

// The text road reads the characters directly and can give a position for its errors. The tree
// road has two stages: a fault found while the tree is built still carries line and column,
// whereas one found while reading from the finished tree has none, which is why so many rows list
// two texts.
enum class Road { kText, kTree };

// Reduces an outcome to one string that a table row can hold: the error's display, "ok " and the
// compact text, or "read; not written: " and the reason. Since the value is written again by the
// same reader type, an "ok" row checks both reading and writing.
template <class R>
std::string run(Road road, std::string_view text) {
  auto v = road == Road::kText ? read_text<R>(text) : read_text_through_tree<R>(text);
  if (!v) return v.error().display();
  std::string out;
  Writer w(out, Layout::kCompact);
  if (auto st = R::write(w, *v); !st) return "read; not written: " + std::string(st.error().reason);
  return "ok " + out;
}

using Runner = std::function<std::string(Road, std::string_view)>;
// Links the type names used in the rows to instantiations of run, as a row is plain data and
// cannot carry a template argument. The test looks names up with at(), which throws for an unknown
// one, so a new type needs its entry here before a row can use it.
const std::map<std::string, Runner>& runners() {
  static const std::map<std::string, Runner> m{
      {"Value", run<JsonValue>},    {"bool", run<Bool>},         {"u8", run<U8>},
      {"u64", run<U64>},            {"usize", run<Usize>},       {"i64", run<I64>},
      {"f32", run<F32>},            {"f64", run<F64>},           {"String", run<String>},
      {"Sample", run<SampleReader>}, {"Kind", run<KindReader>},   {"Paint", run<PaintReader>},
      {"Tags", run<List<String>>},  {"Quad", run<Tuple<F32, 4>>}, {"Names", run<Map<std::map<std::string, std::string>, TextKey, String>>},
      {"Pages", run<Set<std::set<std::uint64_t>, Usize>>},
  };
  return m;
}

// nested(2, "5") gives `[[5]]`; without inner text the innermost array is empty.
std::string nested(int depth, std::string_view inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) + std::string(static_cast<std::size_t>(depth), ']');
}

struct Case {
  std::string type;
  std::string input;
  std::string text;  // the text road
  std::string tree;  // the tree road; empty: same as the text road
};

// GoogleTest finds this function through the type of its argument and uses it to print a
// parameter; otherwise it would dump the raw bytes of the struct. The cut at 60 characters keeps
// the deeply nested inputs from flooding the output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.type << ' ' << c.input.substr(0, 60); }

class ReadRoads : public ::testing::TestWithParam<Case> {};

// Runs one row over both roads. The checks are EXPECT and not ASSERT, so a mismatch on the text
// road does not hide the result of the tree road.
TEST_P(ReadRoads, GivesTheExpectedDisplay) {
  const Case& c = GetParam();
  const auto& runner = runners().at(c.type);
  EXPECT_EQ(runner(Road::kText, c.input), c.text) << c.type << " " << c.input.substr(0, 80);
  EXPECT_EQ(runner(Road::kTree, c.input), c.tree.empty() ? c.text : c.tree) << c.type << " " << c.input.substr(0, 80);
}

// The prefix is 14 bytes long and its object counts as one open container. On the tree road 126
// arrays fit beside it, and the 127th bracket, at column 14 + 127 = 141, is the container that
// exceeds the limit of 127.
const std::string kDeepSkip = R"({"id":"a","x":)" + nested(200) + "}";

// Some rows differ between the roads for reasons beyond positions. The tree is sorted by key and
// holds a repeated key once, so `{"kind":7,"id":5}` fails on kind as text but on id as a tree, and
// a duplicate that the text road refuses reads as its last value. `["a"]` reports length 2 because
// id is read, count takes its default, and label at index 2 must be present. A container of the
// wrong type is refused before its bracket is consumed, hence column 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadRoads,
    ::testing::Values(
        // Frame: empty, blank, byte-order mark, trailing text.
        Case{"Value", "", "EOF while parsing a value at line 1 column 0", ""},
        Case{"Value", " \n\t ", "EOF while parsing a value at line 2 column 2", ""},
        Case{"Value", "\xEF\xBB\xBF{}", "expected value at line 1 column 1", ""},
        Case{"Sample", R"({"id":"a"} {"id":"b"})", "trailing characters at line 1 column 12", ""},
        Case{"Sample", "{\"id\":\"a\"}\n\r\n ", R"(ok {"id":"a","count":7,"label":null,"kind":"Main","tags":[]})", ""},
        // Records: missing, duplicate and undeclared keys.
        Case{"Sample", "{}", "missing field `id` at line 1 column 2", "missing field `id`"},
        Case{"Sample", "{\n  \"ID\": \"a\"\n}", "missing field `id` at line 3 column 1", "missing field `id`"},
        Case{"Sample", R"({"i\u0064":"a"})", R"(ok {"id":"a","count":7,"label":null,"kind":"Main","tags":[]})", ""},
        Case{"Sample", R"({"id":"a","id" :"b"})", "duplicate field `id` at line 1 column 15",
             R"(ok {"id":"b","count":7,"label":null,"kind":"Main","tags":[]})"},
        Case{"Sample", R"({"label":null,"id":"a","label":"x"})", "duplicate field `label` at line 1 column 30",
             R"(ok {"id":"a","count":7,"label":"x","kind":"Main","tags":[]})"},
        Case{"Sample", R"({"x":1,"x":[{}],"id":"a"})", R"(ok {"id":"a","count":7,"label":null,"kind":"Main","tags":[]})", ""},
        Case{"Sample", R"({"id":5,"kind":7})", "invalid type: integer `5`, expected a string at line 1 column 7",
             "invalid type: integer `5`, expected a string"},
        Case{"Sample", R"({"kind":7,"id":5})", "expected value at line 1 column 9",
             "invalid type: integer `5`, expected a string"},
        Case{"Sample", R"({"id":null})", "invalid type: null, expected a string at line 1 column 10",
             "invalid type: null, expected a string"},
        Case{"Sample", "null", "invalid type: null, expected struct Sample at line 1 column 4",
             "invalid type: null, expected struct Sample"},
        Case{"Sample", R"({"id":"a","count":null})", "invalid type: null, expected usize at line 1 column 22",
             "invalid type: null, expected usize"},
        // A skipped value costs no budget; the tree road builds it and does.
        Case{"Sample", kDeepSkip, R"(ok {"id":"a","count":7,"label":null,"kind":"Main","tags":[]})",
             "recursion limit exceeded at line 1 column 141"},
        Case{"Sample", R"({"id":"a","x":[1,}]})", "expected value at line 1 column 18", ""},
        // Array form: defaults fill the end; the count is the missing field's position.
        Case{"Sample", R"(["a"])", "invalid length 2, expected struct Sample with 5 elements at line 1 column 5",
             "invalid length 2, expected struct Sample with 5 elements"},
        Case{"Sample", "[]", "invalid length 0, expected struct Sample with 5 elements at line 1 column 2",
             "invalid length 0, expected struct Sample with 5 elements"},
        Case{"Sample", R"(["a",1,null])", R"(ok {"id":"a","count":1,"label":null,"kind":"Main","tags":[]})", ""},
        Case{"Sample", R"(["a",1,"l","Footnote",["t"],6])", "trailing characters at line 1 column 29",
             "invalid length 6, expected fewer elements in array"},
        Case{"Sample", R"(["a",1,"l","Footnote",["t"],])", "trailing comma at line 1 column 29",
             "trailing comma at line 1 column 29"},
        Case{"Sample", R"(["a" 1])", "expected `,` or `]` at line 1 column 6", ""},
        Case{"Sample", R"(["a",)", "EOF while parsing a value at line 1 column 5", ""},
        // Nesting budget: 127 open arrays read, the 128th fails at its bracket.
        Case{"Value", nested(127), "ok " + nested(127), ""},
        Case{"Value", nested(128), "recursion limit exceeded at line 1 column 128", ""},
        Case{"Tags", nested(1, "\"a\""), R"(ok ["a"])", ""},
        // Numbers in their classes.
        Case{"f64", "-0", "ok -0.0", ""},
        Case{"Value", "-0", "ok -0.0", ""},
        Case{"u64", "-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2",
             "invalid type: floating point `-0.0`, expected u64"},
        Case{"f64", "1e400", "number out of range at line 1 column 5", ""},
        Case{"f64", "-1e400", "number out of range at line 1 column 6", ""},
        Case{"f64", "1e-400", "ok 0.0", ""},
        Case{"f64", "-0.0000e-99999999999999999999", "ok -0.0", ""},
        Case{"f64", "5e-324", "ok 5e-324", ""},
        Case{"f64", "0.1", "ok 0.1", ""},
        Case{"Value", "18446744073709551615", "ok 18446744073709551615", ""},
        Case{"Value", "-9223372036854775808", "ok -9223372036854775808", ""},
        Case{"Value", "-9223372036854775809", "ok -9.223372036854776e+18", ""},
        Case{"usize", "18446744073709551616",
             "invalid type: floating point `1.8446744073709552e+19`, expected usize at line 1 column 20",
             "invalid type: floating point `1.8446744073709552e+19`, expected usize"},
        Case{"u8", "255", "ok 255", ""},
        Case{"u8", "300", "invalid value: integer `300`, expected u8 at line 1 column 3",
             "invalid value: integer `300`, expected u8"},
        Case{"u8", "-1", "invalid value: integer `-1`, expected u8 at line 1 column 2",
             "invalid value: integer `-1`, expected u8"},
        Case{"u8", "3.0", "invalid type: floating point `3.0`, expected u8 at line 1 column 3",
             "invalid type: floating point `3.0`, expected u8"},
        Case{"u8", "1e2", "invalid type: floating point `100.0`, expected u8 at line 1 column 3",
             "invalid type: floating point `100.0`, expected u8"},
        Case{"i64", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19",
             "invalid value: integer `9223372036854775808`, expected i64"},
        Case{"f32", "16777217", "ok 16777216.0", ""},
        // Beyond the f32 range: refused, since an infinity could not be written back.
        Case{"f32", "3.4028235e38", "ok 3.4028235e+38", ""},
        Case{"f32", "3.5e38", "invalid value: floating point `3.5e+38`, expected f32 at line 1 column 6",
             "invalid value: floating point `3.5e+38`, expected f32"},
        Case{"f32", "-1e39", "invalid value: floating point `-1e+39`, expected f32 at line 1 column 5",
             "invalid value: floating point `-1e+39`, expected f32"},
        Case{"f32", "1e-50", "ok 0.0", ""},
        // Through a double this text lands exactly between two f32 values; it
        // must read back as the f32 whose shortest form it is.
        Case{"f32", "7.038531e-26", "ok 7.038531e-26", ""},
        Case{"f32", "-7.038531e-26", "ok -7.038531e-26", ""},
        Case{"f32", "16777217.0", "ok 16777216.0", ""},
        Case{"f32", "\"1\"", "invalid type: string \"1\", expected f32 at line 1 column 3", "invalid type: string \"1\", expected f32"},
        Case{"Value", "01", "invalid number at line 1 column 2", ""},
        Case{"Value", "1.", "EOF while parsing a value at line 1 column 2", ""},
        Case{"Value", "1.e5", "invalid number at line 1 column 3", ""},
        Case{"Value", "-", "EOF while parsing a value at line 1 column 1", ""},
        Case{"Value", "-x", "invalid number at line 1 column 2", ""},
        Case{"Value", "1e+", "EOF while parsing a value at line 1 column 3", ""},
        // Literals and booleans.
        Case{"bool", "tru,", "expected ident at line 1 column 4", ""},
        Case{"bool", "fals", "EOF while parsing a value at line 1 column 4", ""},
        Case{"bool", "1", "invalid type: integer `1`, expected a boolean at line 1 column 1",
             "invalid type: integer `1`, expected a boolean"},
        Case{"bool", "[true]", "invalid type: sequence, expected a boolean at line 1 column 0",
             "invalid type: sequence, expected a boolean"},
        // Strings.
        Case{"String", R"("a\u00e9\ud83d\ude00\n\/")", "ok \"a\xC3\xA9\xF0\x9F\x98\x80\\n/\"", ""},
        Case{"String", "\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"", "ok \"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"", ""},
        Case{"String", R"("\ud800")", "unexpected end of hex escape at line 1 column 8", ""},
        Case{"String", R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13", ""},
        Case{"String", R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7", ""},
        Case{"String", R"("\x")", "invalid escape at line 1 column 3", ""},
        Case{"String", R"("\u12G4")", "invalid escape at line 1 column 6", ""},
        Case{"String", "\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3", ""},
        Case{"String", "\"\xFF\"", "invalid unicode code point at line 1 column 2", ""},
        Case{"String", "\"abc", "EOF while parsing a string at line 1 column 4", ""},
        Case{"String", "\"a\nb\"\n5", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0", ""},
        Case{"String", "\n\n  5", "invalid type: integer `5`, expected a string at line 3 column 3",
             "invalid type: integer `5`, expected a string"},
        // Enumerations.
        Case{"Kind", R"("CommentB")", "ok \"CommentB\"", ""},
        Case{"Kind", R"({ "Main" : null })", "ok \"Main\"", ""},
        Case{"Kind", R"("main")", "unknown variant `main`, expected one of `Main`, `CommentA`, `CommentB`, `Footnote` at line 1 column 6",
             "unknown variant `main`, expected one of `Main`, `CommentA`, `CommentB`, `Footnote`"},
        Case{"Kind", "null", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
        Case{"Kind", "{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
        Case{"Kind", R"({"Main":null,"Footnote":null})", "expected value at line 1 column 12",
             "invalid value: map, expected map with a single key"},
        Case{"Kind", R"({"Main":1})", "invalid type: integer `1`, expected unit at line 1 column 9",
             "invalid type: integer `1`, expected unit"},
        Case{"Kind", R"({5:null})", "key must be a string at line 1 column 2", "key must be a string at line 1 column 2"},
        Case{"Paint", R"({"Rgb":{"b":1,"g":0.5,"r":0}})", R"(ok {"r":0.0,"g":0.5,"b":1.0})", ""},
        Case{"Paint", R"({"Rgb":[1,0,0]})", R"(ok {"r":1.0,"g":0.0,"b":0.0})",
             "invalid type: sequence, expected struct variant"},
        Case{"Paint", R"({"Rgb":[1,0]})", "invalid length 2, expected struct variant Paint::Rgb with 3 elements at line 1 column 12",
             "invalid type: sequence, expected struct variant"},
        Case{"Paint", R"({"Rgb":{"r":1,"g":1}})", "missing field `b` at line 1 column 20", "missing field `b`"},
        Case{"Paint", R"("Rgb")", "invalid type: unit variant, expected struct variant at line 1 column 5",
             "invalid type: unit variant, expected struct variant"},
        Case{"Paint", R"({"Rgb":5})", "invalid type: integer `5`, expected struct variant Paint::Rgb at line 1 column 8",
             "invalid type: integer `5`, expected struct variant"},
        // Lists, tuples and maps.
        Case{"Tags", "null", "invalid type: null, expected a sequence at line 1 column 4",
             "invalid type: null, expected a sequence"},
        Case{"Tags", "{}", "invalid type: map, expected a sequence at line 1 column 0", "invalid type: map, expected a sequence"},
        Case{"Tags", R"(["a",])", "trailing comma at line 1 column 6", ""},
        Case{"Quad", "[1,2,3]", "invalid length 3, expected a tuple of size 4 at line 1 column 7",
             "invalid length 3, expected a tuple of size 4"},
        Case{"Quad", "[1,2,3,4,5]", "trailing characters at line 1 column 10",
             "invalid length 5, expected fewer elements in array"},
        Case{"Pages", "[12,3,3,0]", "ok [0,3,12]", ""},
        Case{"Pages", "[1.0]", "invalid type: floating point `1.0`, expected usize at line 1 column 4",
             "invalid type: floating point `1.0`, expected usize"},
        Case{"Names", R"({"b":"1","a":"2","b":"3"})", R"(ok {"a":"2","b":"3"})", ""},
        Case{"Names", R"({"a":1})", "invalid type: integer `1`, expected a string at line 1 column 6",
             "invalid type: integer `1`, expected a string"},
        Case{"Names", "[]", "invalid type: sequence, expected a map at line 1 column 0", "invalid type: sequence, expected a map"},
        Case{"Value", R"({"z":1,"a":[null,-5,5.5,"t"],"a":{}})", R"(ok {"a":{},"z":1})", ""},
        Case{"Value", R"({"a" 1})", "expected `:` at line 1 column 6", ""},
        Case{"Value", R"({"a":1,})", "trailing comma at line 1 column 8", ""},
        Case{"Value", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8", ""},
        Case{"Value", R"({"a":1)", "EOF while parsing an object at line 1 column 6", ""},
        Case{"Value", "[1", "EOF while parsing a list at line 1 column 2", ""}));

// field_index gives the position in the descriptor, or the number of fields, here 5, when nothing
// matches. The near misses show that the match is exact: another case, a trailing space, the empty
// key and a digit that could be mistaken for an index are all unknown.
TEST(FieldLookup, ComesFromTheTable) {
  const auto& d = sample_descriptor();
  EXPECT_EQ(d.field_index("id"), 0u);
  EXPECT_EQ(d.field_index("tags"), 4u);
  EXPECT_EQ(d.field_index("ID"), 5u);
  EXPECT_EQ(d.field_index("id "), 5u);
  EXPECT_EQ(d.field_index(""), 5u);
  EXPECT_EQ(d.field_index("0"), 5u);
  ASSERT_EQ(d.keys().size(), 5u);
  EXPECT_EQ(d.keys()[2], "label");
  // This is the phrase that the length errors of the array form print after "expected".
  EXPECT_EQ(d.length_text(), "struct Sample with 5 elements");
  EXPECT_EQ(rgb_descriptor().expecting(), "struct variant Paint::Rgb");
}

TEST(Cursor, SkipsDeepValuesIteratively) {
  // Far deeper than any call stack could take if skipping recursed.
  const std::string deep = R"({"id":"a","x":)" + nested(200000, R"({"k":[1,"s",{}]})") + "}";
  // The depth of 200000 also shows that a skipped value takes nothing from the nesting budget,
  // which allows 127 open containers for values that are read.
  auto v = read_text<SampleReader>(deep);
  ASSERT_TRUE(v) << v.error().display();
  EXPECT_EQ(v->id, "a");
  // The inner text leaves a trailing comma in the deepest array and one closing bracket too many,
  // so skipping has to report a fault and not just run to the end.
  const std::string broken = R"({"id":"a","x":)" + nested(5000, "1,]") + "}";
  EXPECT_FALSE(read_text<SampleReader>(broken));
}

TEST(Cursor, GivesTheBudgetBackWhenContainersClose) {
  // Three sibling arrays, each 100 deep: the budget is spent and given back.
  // (Not more: empty arrays take some forty times their text as a tree.)
  std::string text = "[";
  // Together the arrays open 301 brackets, though no more than 101 at a time. If closing gave
  // nothing back, the outer array and the first inner one would use up 101 of 127, and the second
  // would fail at its 27th bracket.
  for (int i = 0; i < 3; ++i) text += (i ? "," : "") + nested(100);
  text += "]";
  EXPECT_TRUE(read_text<JsonValue>(text));
  // Here the outer array is read by List and the inner ones by JsonValue, so the budget has to
  // come back across separate reads too.
  EXPECT_TRUE(read_text<List<JsonValue>>(text));
}

TEST(Tree, KeepsNumberClassesAndSortedKeys) {
  auto tree = parse_value_tree(R"({"zeta":5,"alpha":[-5,5.5,"x",null,true]})");
  ASSERT_TRUE(tree);
  // zeta comes first in the text, yet iteration starts at alpha, because the object is a std::map
  // sorted by key.
  EXPECT_EQ(tree->begin().key(), "alpha");
  // A number without a sign is stored as unsigned, one with a minus as signed, and one with a
  // fraction as floating point. The readers rely on these classes when they accept a number or
  // name it in an error.
  EXPECT_TRUE((*tree)["zeta"].is_number_unsigned());
  EXPECT_TRUE((*tree)["alpha"][0].is_number_integer());
  EXPECT_TRUE((*tree)["alpha"][1].is_number_float());
  // An integer has no negative zero, so `-0` must become floating point to keep its sign. signbit
  // is needed to see it, since -0.0 compares equal to 0.0.
  auto neg_zero = parse_value_tree("-0");
  ASSERT_TRUE(neg_zero && neg_zero->is_number_float());
  EXPECT_TRUE(std::signbit(neg_zero->get<double>()));
}

}  // namespace

namespace vmr::json {
namespace {

TEST(ValueTree, RepeatedKeysKeptLastOrRefused) {
  // Without a second argument the later value wins at every depth checked: the outer a ends as 3
  // and the inner c as 2.
  auto kept = parse_value_tree(R"({"a":1,"b":{"c":1,"c":2},"a":3})");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ((*kept)["a"], 3);
  EXPECT_EQ((*kept)["b"]["c"], 2);
  // The repeat is reported at the closing quote of the second "c", which is byte 21 of the text.
  auto refused = parse_value_tree(R"({"a":1,"b":{"c":1,"c":2}})", RepeatedKeys::kRefuse);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "duplicate field `c` at line 1 column 21");
  // Keys are compared within one object, so the same key in two neighbouring objects is no repeat.
  EXPECT_TRUE(parse_value_tree(R"([{"a":1},{"a":2}])", RepeatedKeys::kRefuse).has_value());
}

TEST(ValueTree, TakesAtMostAFixedMultipleOfItsText) {
  // Builds an array of n copies: repeated("{}", 3) gives `[{},{},{}]`.
  const auto repeated = [](std::string_view element, std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out.append(i ? "," : "").append(element);
    return out + "]";
  };
  // Empty objects cost some thirty times their three bytes: refused, the
  // text road's free values (the trees of one text share the allowance) as
  // well as a whole tree.
  const std::string objects = repeated("{}", 100000);
  const auto refused = parse_value_tree(objects);
  ASSERT_FALSE(refused.has_value());
  // Only the start is compared, which leaves open the exact column at which the allowance runs
  // out.
  EXPECT_TRUE(refused.error().display().starts_with("value tree too large for its text at line 1 column "))
      << refused.error().display();
  // Each element is a tree of ten empty objects, far fewer than the 500 accepted below. The
  // refusal therefore has to come from the sum over all 10000 trees, not from a single one.
  const auto field = read_text<List<JsonValue>>(repeated(repeated("{}", 10), 10000));
  ASSERT_FALSE(field.has_value());
  EXPECT_TRUE(field.error().message.starts_with("value tree too large")) << field.error().display();
  // A few of them fit within the floor; texts, numbers in a record, and a
  // document's own shape fit in the allowance.
  EXPECT_TRUE(parse_value_tree(repeated("{}", 500)).has_value());
  // These are accepted because their text is long in relation to the nodes they need, whereas an
  // empty object has hardly any text to pay for its map.
  EXPECT_TRUE(parse_value_tree(repeated(R"("a text of some twenty bytes")", 100000)).has_value());
  EXPECT_TRUE(parse_value_tree(repeated(R"({"start":10,"end":17,"format":{"italic":true}})", 20000))
                  .has_value());
  // A number is held in the node itself, while even an empty object allocates a map. That is why
  // 100000 numbers pass where as many empty objects are refused.
  EXPECT_TRUE(parse_value_tree(repeated("100", 100000)).has_value());
}

// Strings are read sixteen bytes at a time where they are plain; a fault or
// an escape at any offset must still be found, placed and decoded as a byte
// at a time would: the reference below is that reading.
TEST(Cursor, ReadsStringsOfAnyMixAsByteByByte) {
  // One copy is 11 bytes long, eight for the word and three for the rest. As 11 is no divisor of
  // 16, each further copy moves the insert to another place within a sixteen-byte block, and
  // two-byte characters come to lie across block borders.
  const std::string plain = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ab";  // a Hebrew word, a space, Latin
  // "\xD7" "a" is written as two literals because a hex escape takes in every hex digit that
  // follows, and would swallow the a.
  const std::string inserts[] = {"\x01", "\x80", "\xD7" "a", "\xD7", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\xC0\xAF", "\\n", "\\u05d0", "\"", "\\", ""};
  // On success the second member is npos and the first is the decoded text. On a fault the first
  // is a mere label, of which the test looks only at "escape"; the offset is what gets compared.
  const auto reference = [](std::string_view body) -> std::pair<std::string, std::size_t> {
    // The decoded text, or the offset just after the faulty byte.
    std::string out;
    for (std::size_t at = 0; at < body.size();) {
      const auto c = static_cast<unsigned char>(body[at]);
      // An inserted quote ends the string early, so the expected text stops there and the rest of
      // the body plays no part.
      if (c == '"') return {out, std::string::npos};
      if (c < 0x20) return {"control", at + 1};
      if (c == '\\') return {"escape", 0};
      const utf8::Decoded d = utf8::decode(body, at);
      // The fault is placed just after the first byte of the bad sequence, however many bytes that
      // sequence was meant to have.
      if (!d.valid) return {"invalid", at + 1};
      out.append(body.substr(at, d.length));
      at += d.length;
    }
    return {"eof", body.size()};
  };
  for (const std::string& insert : inserts) {
    for (std::size_t words = 0; words < 5; ++words) {
      // Shifts of 0 to 2 bytes fill in offsets that whole copies of the plain text would miss.
      for (std::size_t shift = 0; shift < 3; ++shift) {
        std::string body = std::string(shift, 'x');
        for (std::size_t w = 0; w < words; ++w) body += plain;
        body += insert;
        // Another 33 bytes follow the insert, enough for at least one full block, so reading in
        // blocks is also tested after the insert.
        for (std::size_t w = 0; w < 3; ++w) body += plain;
        const std::string text = "\"" + body + "\"";
        SCOPED_TRACE(testing::PrintToString(text));
        TextCursor cursor(text);
        ASSERT_EQ(cursor.peek(), '"');
        const auto read = cursor.string();
        // The reference starts behind the opening quote, so its offsets are one short of the
        // column. With the control byte as the very first character it returns 1, and the cursor
        // must report column 2; the check below adds that one.
        auto [want, fault] = reference(std::string_view(text).substr(1));
        if (want == "escape") continue;  // the escapes have their own tests
        if (fault == std::string::npos) {
          ASSERT_TRUE(read) << read.error().display();
          EXPECT_EQ(*read, want);
        } else {
          ASSERT_FALSE(read);
          EXPECT_EQ(read.error().column, fault + 1);
        }
      }
    }
  }
}

// A text known to be checked is skipped by its brackets and string ends
// alone: it must end where the full skip ends.
TEST(Cursor, SkipsACheckedTextWhereTheFullSkipDoes) {
  // Each text goes on after its value, for instance with `, 2`, ` ]` or `}`, so equal offsets show
  // that both skips stopped at the value's end and not merely at the end of the text. Brackets,
  // escaped quotes and doubled backslashes inside strings are there to mislead a skip that goes by
  // brackets.
  const std::string texts[] = {
      R"({"a":[1,{"b":"]}\"\\"}],"c":"x\\"}, 2)",
      R"("a \"quoted\" text" ,)",
      R"(-12.5e3 ])",
      R"(true})",
      R"([[],{},[{}]] ,)",
      R"(  {"\u05d0":"\\\\\""}  )",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TextCursor full(text), trusted(text);
    // This must be called before the skip and only on a text whose value is known to be well
    // formed, because the shorter skip relies on that.
    trusted.trust_checked();
    ASSERT_TRUE(full.skip_value());
    ASSERT_TRUE(trusted.skip_value());
    // Success alone would not be enough: a skip that stopped too early or too late would shift
    // everything read after it.
    EXPECT_EQ(trusted.offset(), full.offset());
  }
}

// Checking a text builds nothing but must stop where building stops, with
// the same error, and tell repeated keys exactly where the refusing tree
// would refuse.
TEST(ValueTree, CheckingFailsAsBuildingDoes) {
  // Holds 100001 empty objects, more than the number refused for its tree size above. Checking
  // must therefore keep count of what a tree would take, although it builds none. The closing
  // bracket is added in the list below.
  std::string empties = "[{}";
  for (int i = 0; i < 100000; ++i) empties += ",{}";
  // 127 arrays are the deepest nesting that still reads; the last entry of the list wraps one more
  // around them and must fail.
  std::string deep(127, '[');
  deep += std::string(127, ']');
  const std::string texts[] = {
      "null",
      R"({"a":1,"b":[1,2,{"c":"\u05d0"}]})",
      R"({"a":1,"b":{"c":1,"c":2}})",
      R"({"b":{"a":1},"a":{"a":2}})",
      R"([{"a":1},{"a":2}])",
      R"({"x":{"a":1,"b":{"a":1}},"a":{},"b":[{"c":1}],"c":1})",
      R"({"z":1,"y":2,"x":3,"z":4})",
      R"({"\u0061":1,"a":2})",
      R"({"a":[1,2,)",
      R"({"a":"\ud800"})",
      "[1] 2",
      empties + "]",
      deep,
      "[" + deep + "]",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    TextCursor checking(text);
    auto checked = check_value_tree(checking);
    // finish runs only after a check that succeeded, and catches text after the value, as in `[1]
    // 2`. If the check failed, the default status stands in and the failure is taken from checked.
    ReadStatus finished = checked ? checking.finish() : ReadStatus{};
    const auto built = parse_value_tree(text);
    ASSERT_EQ(checked && finished, built.has_value());
    if (!built) {
      // The error comes from whichever stage failed, and its display has to match in message and
      // position.
      EXPECT_EQ((checked ? finished.error() : checked.error()).display(), built.error().display());
      continue;
    }
    const auto refused = parse_value_tree(text, RepeatedKeys::kRefuse);
    // A successful check yields true when some object repeats a key, which is exactly when the
    // refusing build must fail.
    EXPECT_EQ(*checked, !refused.has_value());
    if (!refused) {
      // The plain build of this text has succeeded already, so a repeated key is the one reason
      // left for a refusal.
      EXPECT_TRUE(refused.error().message.starts_with("duplicate field "));
    }
  }
}

}  // namespace
}  // namespace vmr::json
