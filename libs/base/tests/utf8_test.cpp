#include "vmr/base/utf8.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "vmr/base/error.hpp"

namespace {

using namespace vmr::utf8;

TEST(Utf8, DecodesAndRejectsMalformedSequences) {
  struct Case {
    std::string bytes;
    char32_t cp;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xD7\x91", U'\u05D1', 2, true},  // bet
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"\xC0\xAF", kReplacement, 1, false},          // overlong '/'
      {"\xED\xA0\x80", kReplacement, 1, false},      // surrogate
      {"\xF4\x90\x80\x80", kReplacement, 1, false},  // above U+10FFFF
      {"\xE0\xA4", kReplacement, 1, false},          // truncated
      {"\x80", kReplacement, 1, false},              // stray continuation
      // The two-byte forms, decided on the short road.
      {"\xC2\x80", U'\u0080', 2, true},              // lowest
      {"\xDF\xBF", U'\u07FF', 2, true},              // highest
      {"\xC1\xBF", kReplacement, 1, false},          // overlong
      {"\xD7", kReplacement, 1, false},              // truncated
      {"\xD7" "A", kReplacement, 1, false},          // no continuation
      {"\xD7\xC0", kReplacement, 1, false},          // a lead byte for a continuation
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.bytes, 0);
    EXPECT_EQ(d.code_point, c.cp) << c.bytes;
    EXPECT_EQ(d.length, c.length) << c.bytes;
    EXPECT_EQ(d.valid, c.valid) << c.bytes;
  }
}

TEST(Utf8, ConvertsBetweenCodePointAndByteOffsets) {
  const std::string text = "a\xD7\x91\xD6\xB8z";  // a, bet, qamats, z
  EXPECT_EQ(count_code_points(text), 4u);
  EXPECT_EQ(byte_offset(text, 0), 0u);
  EXPECT_EQ(byte_offset(text, 2), 3u);
  EXPECT_EQ(byte_offset(text, 4), text.size());
  EXPECT_EQ(byte_offset(text, 5), std::nullopt);
  EXPECT_EQ(code_point_index(text, 3), 2u);
  EXPECT_EQ(slice(text, 1, 3), "\xD7\x91\xD6\xB8");
  EXPECT_EQ(slice(text, 3, 99), "z");
  EXPECT_EQ(from_u32(to_u32(text)), text);
  EXPECT_EQ(encode(0xD800), "\xEF\xBF\xBD");
}

// Many indexes at once give what each gives alone, in any order, repeated
// or past the end (where the text's size stands for byte_offset's nullopt).
TEST(Utf8, ConvertsManyCodePointIndexesInOneWalk) {
  // a, bet, qamats, a three-byte and a four-byte character, a stray byte, z
  const std::string text = "a\xD7\x91\xD6\xB8\xE2\x80\x8F\xF0\x9F\x98\x80\x80z";
  const std::size_t count = count_code_points(text);
  ASSERT_EQ(count, 7u);
  const std::vector<std::vector<std::size_t>> cases = {
      {},
      {0},
      {0, 1, 2, 3, 4, 5, 6, 7},
      {7, 6, 5, 4, 3, 2, 1, 0},
      {3, 3, 1, 3, 0},
      {2, 99, 5, 8, 7},
      {static_cast<std::size_t>(-1), 4},
  };
  for (const auto& indexes : cases) {
    SCOPED_TRACE(testing::PrintToString(indexes));
    const std::vector<std::size_t> got = byte_offsets(text, indexes);
    ASSERT_EQ(got.size(), indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
      EXPECT_EQ(got[i], byte_offset(text, indexes[i]).value_or(text.size())) << i;
  }
  EXPECT_EQ(byte_offsets("", std::vector<std::size_t>{0, 3}), (std::vector<std::size_t>{0, 0}));
}

enum class SampleKind { NotFound };
std::string_view error_text(SampleKind) {
  return "Node not found: ";
}

TEST(ErrorPattern, DisplaysFixedTextThenDetail) {
  vmr::Result<int, SampleKind> r = vmr::fail(SampleKind::NotFound, "01ARZ");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Node not found: 01ARZ");
}

}  // namespace

namespace {

TEST(Utf8, ReplacesEachMaximalSubpartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain \xD7\x91", "plain \xD7\x91"},
      {"\xE2\x82"
       "A",
       r + "A"},                                     // one subpart, not two
      {"\xF0\x9F\x98", r},                           // truncated at the end
      {"\xC0\xAF", r + r},                           // C0 is never a lead byte
      {"\xED\xA0\x80", r + r + r},                   // surrogate: ED takes only 80..9F
      {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
      {"\x80\xBF", r + r},                           // stray continuations
      {"\xE1\x80\xE2\x82\xAC", r + "\xE2\x82\xAC"},  // a subpart before a whole sequence
  };
  for (const auto& c : cases) EXPECT_EQ(replace_ill_formed(c.bytes), c.text) << c.bytes;
}

}  // namespace
