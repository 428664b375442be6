/*
 * Checks that order_key_between makes a string sorting strictly between two bounds, where an
 * absent bound leaves that side open. Tables fix exact keys and the refused ranges; loops then
 * feed each result back as a bound, or draw random bounds, to check the ordering itself.
 * Comparison is that of std::string, so keys sort by their bytes.
 */
#include "vmr/core/order_key.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "vmr/base/utf8.hpp"

namespace {

using namespace vmr::core;
using Key = std::optional<OrderKey>;

TEST(OrderKey, MakesTheKeysOfTheReferenceTable) {
  struct Case {
    Key lower, upper;
    std::string expected;
  };
  // An empty lower bound gives "m" just as an absent one does, but an empty upper bound is
  // refused, since nothing sorts below it.
  const Key none;
  // Where there is room, the key takes the midpoint character, rounded down: "abc" and "abz" give
  // (99 + 122) / 2 = 110, 'n'. Neighbours such as "a" and "b" leave none, so the lower key is
  // extended with "m".
  const Case cases[] = {
      {none, none, "m"},
      {"m", none, "n"},
      {"z", none, "zm"},
      {"zz", none, "zzm"},
      {"", none, "m"},
      {"a", "c", "b"},
      {"a", "b", "am"},
      {"az", "b", "azm"},
      {"a5", "c", "b"},
      {"a", "ab", "aa"},
      {"a", "a1", "a0z"},
      {none, "m", "g"},
      {none, "c", "b"},
      {none, "b", "a"},
      {none, "1", "0z"},
      {none, "00", "0"},
      {none, "z", "m"},
      {none, "{", "m"},          // above 'z'
      {"/", none, "0"},          // below '0'
      {"za", "zb", "zam"},       // shared prefix kept
      {"abc", "abz", "abn"},
  };
  for (const Case& c : cases) {
    const auto key = order_key_between(c.lower, c.upper);
    ASSERT_TRUE(key) << c.lower.value_or("-") << " / " << c.upper.value_or("-");
    EXPECT_EQ(*key, c.expected) << c.lower.value_or("-") << " / " << c.upper.value_or("-");
  }
}

TEST(OrderKey, RefusesBoundsWithNoRoomBetweenThem) {
  struct Case {
    Key lower, upper;
  };
  // Besides equal and reversed bounds, this holds pairs in the right order with no usable key
  // between them: no string lies between "a" and "a" plus a NUL. The explicit length 2 keeps that
  // NUL in the string.
  const Case cases[] = {
      {"b", "b"}, {"c", "a"}, {"ab", "a"}, {std::nullopt, ""}, {std::nullopt, std::string(1, '\0')}, {"a", std::string("a\0", 2)},
  };
  for (const Case& c : cases) {
    const auto key = order_key_between(c.lower, c.upper);
    ASSERT_FALSE(key) << c.lower.value_or("-") << " / " << c.upper.value_or("-");
    EXPECT_EQ(key.error().display(), "Invalid range: start anchor is after end anchor");
  }
}

TEST(OrderKey, MidpointStepsOverSurrogates) {
  const std::string d000 = vmr::utf8::encode(0xD000), e100 = vmr::utf8::encode(0xE100);
  const std::string d7ff = vmr::utf8::encode(0xD7FF), e000 = vmr::utf8::encode(0xE000);
  // The midpoint of D000 and E100 is D880, a surrogate, which UTF-8 cannot encode, so the key
  // falls back to D7FF.
  EXPECT_EQ(order_key_between(d000, e100).value(), d7ff);
  // Here the midpoint is DDFF, but D7FF is the lower bound itself, so the key goes up to E000.
  EXPECT_EQ(order_key_between(d7ff, vmr::utf8::encode(0xE400)).value(), e000);
  // D7FF and E000 have only surrogates between them: treated as adjacent.
  EXPECT_EQ(order_key_between(d7ff, e000).value(), d7ff + "m");
}

TEST(OrderKey, AppendingKeepsKeysIncreasing) {
  Key previous = order_key_between(std::nullopt, std::nullopt).value();
  const char* expected[] = {"n", "o", "p"};
  for (const char* e : expected) {
    auto next = order_key_between(previous, std::nullopt).value();
    EXPECT_EQ(next, e);
    previous = next;
  }
  // From "p" the last letter climbs to 'z' and then the key grows by an "m", so 200 rounds cross
  // that step many times.
  for (int i = 0; i < 200; ++i) {
    auto next = order_key_between(previous, std::nullopt).value();
    ASSERT_LT(*previous, next);
    previous = next;
  }
}

TEST(OrderKey, AKeyBetweenTwoKeysIsStrictlyBetweenThem) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> length(0, 4), digit('0', 'z');
  auto random_key = [&] {
    std::string k(static_cast<std::size_t>(length(rng)), '0');
    for (char& c : k) c = static_cast<char>(digit(rng));
    return k;
  };
  for (int i = 0; i < 5000; ++i) {
    std::string a = random_key(), b = random_key();
    // Equal keys have no room between them and reversed ones are refused, so the draws are skipped
    // or swapped first.
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    const auto key = order_key_between(a, b);
    ASSERT_TRUE(key) << a << " / " << b;
    ASSERT_LT(a, *key) << a << " / " << b;
    ASSERT_LT(*key, b) << a << " / " << b;
  }
  // Repeated bisection towards the lower bound keeps finding room.
  std::string lo = "a", hi = "b";
  // The lower bound stays "a" while the upper one closes in on it, starting with "am", so room has
  // to come from longer keys.
  for (int i = 0; i < 100; ++i) {
    hi = order_key_between(lo, hi).value();
    ASSERT_LT(lo, hi);
  }
}

TEST(OrderKey, CollectsScalarValues) {
  // D7 91 is one character in two bytes, so three bytes give two values.
  EXPECT_EQ(collect_chars("a\xD7\x91"), (std::vector<char32_t>{U'a', U'\u05D1'}));
  EXPECT_TRUE(collect_chars("").empty());
}

}  // namespace
