/*
 * Checks the JSON text that Writer appends to a caller's string, in its pretty and compact
 * layouts. One fixed sequence of begin, key, value and end calls is run through both layouts, so
 * their results differ in whitespace alone. Tables of cases then cover single values at the root
 * and string escaping, each case with a fresh string because output is appended. The last tests
 * pass nlohmann value trees to write_json_value, which drives the same Writer.
 */
#include "vmr/json/writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "vmr/json/value_writer.hpp"

namespace {

using vmr::json::Layout;
using vmr::json::Writer;

// {"a": 1, "list": [true, {}, [], {"x": null}], "empty": {}, "s": "t"}
void write_sample(Writer& w) {
  w.begin_object();
  w.key("a");
  w.uint_value(1);
  w.key("list");
  w.begin_array();
  w.bool_value(true);
  // Empty containers inside a list: the pretty layout must keep them on one line as {} and [].
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.begin_object();
  w.key("x");
  w.null_value();
  w.end_object();
  w.end_array();
  w.key("empty");
  w.begin_object();
  w.end_object();
  w.key("s");
  w.string_value("t");
  w.end_object();
}

TEST(Writer, PrettyLayout) {
  std::string out = "prefix:";  // appends, never replaces
  Writer w(out);
  write_sample(w);
  EXPECT_EQ(out,
            "prefix:{\n"
            "  \"a\": 1,\n"
            "  \"list\": [\n"
            "    true,\n"
            "    {},\n"
            "    [],\n"
            "    {\n"
            "      \"x\": null\n"
            "    }\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"s\": \"t\"\n"
            "}");
  EXPECT_EQ(w.depth(), 0u);
}

TEST(Writer, CompactLayout) {
  std::string out;
  Writer w(out, Layout::kCompact);
  write_sample(w);
  EXPECT_EQ(out, R"({"a":1,"list":[true,{},[],{"x":null}],"empty":{},"s":"t"})");
}

TEST(Writer, ScalarsAtTheRoot) {
  struct Case {
    void (*write)(Writer&);
    const char* text;
  };
  // The integer cases include ends of the ranges: the largest uint64 does not fit an int64, and
  // the smallest int64 has no positive counterpart. A whole float keeps its .0, and 1e16 takes an
  // exponent with a sign.
  const Case cases[] = {
      {[](Writer& w) { w.uint_value(0); }, "0"},
      {[](Writer& w) { w.uint_value(std::numeric_limits<std::uint64_t>::max()); },
       "18446744073709551615"},
      {[](Writer& w) { w.int_value(std::numeric_limits<std::int64_t>::min()); },
       "-9223372036854775808"},
      {[](Writer& w) { w.f32_value(6.0f); }, "6.0"},
      {[](Writer& w) { w.f32_value(std::numeric_limits<float>::quiet_NaN()); }, "null"},
      {[](Writer& w) { w.f64_value(1e16); }, "1e+16"},
      {[](Writer& w) { w.bool_value(false); }, "false"},
  };
  for (const Case& c : cases) {
    std::string out;
    Writer w(out);
    c.write(w);
    EXPECT_EQ(out, c.text);
  }
}

TEST(Writer, StringEscapes) {
  struct Case {
    // A std::string, not a char pointer, so that the case starting with a NUL byte keeps all three
    // of its bytes.
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"a/b", R"("a/b")"},  // the solidus is not escaped
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"\x7f", "\"\x7f\""},
      // Pointed Hebrew (bet, qamats, resh, alef) stays as raw UTF-8.
      {"\xD7\x91\xD6\xB8\xD7\xA8\xD7\x90", "\"\xD7\x91\xD6\xB8\xD7\xA8\xD7\x90\""},
      {"\t\"\xD7\xA9", "\"\\t\\\"\xD7\xA9\""},
  };
  for (const Case& c : cases) {
    std::string out;
    vmr::json::append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

TEST(Writer, KeysAreEscapedLikeStrings) {
  std::string out;
  Writer w(out, Layout::kCompact);
  w.begin_object();
  w.key("a\"b\n");
  w.uint_value(1);
  w.end_object();
  EXPECT_EQ(out, R"({"a\"b\n":1})");
}

TEST(ValueWriter, SortedKeysAndNumberKinds) {
  // Keys come out in byte order, so Z (0x5A) precedes z (0x7A). The largest uint64 stays an
  // integer, and 0.30000000000000004 needs all its digits to read back as the same double.
  const auto value = nlohmann::json::parse(R"({
    "b": 1, "a": [-3, 0.5, 1e-6, 1e16, 18446744073709551615, null, "x", {}],
    "c": {"z": true, "Z": false}, "d": 0.30000000000000004, "e": 2.0
  })");
  std::string out;
  Writer w(out, Layout::kCompact);
  vmr::json::write_json_value(w, value);
  EXPECT_EQ(out,
            R"({"a":[-3,0.5,1e-6,1e+16,18446744073709551615,null,"x",{}],"b":1,)"
            R"("c":{"Z":false,"z":true},"d":0.30000000000000004,"e":2.0})");
}

TEST(ValueWriter, NonFiniteFloatIsNull) {
  // Built in code because JSON text has no way to spell infinity.
  nlohmann::json value = nlohmann::json::array({std::numeric_limits<double>::infinity(), 1});
  std::string out;
  Writer w(out);
  vmr::json::write_json_value(w, value);
  EXPECT_EQ(out, "[\n  null,\n  1\n]");
}

}  // namespace
