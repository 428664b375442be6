/*
 * Checks the version helpers and the address tests on text alone, without a server. Ordering comes
 * from a JSON table read at run time, while parsing and address rules use tables in the code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "vmr/json/value_tree.hpp"

#include "version.hpp"

namespace vmr::app::updates {
namespace {

// The page's changelog reads the same table, so both sides order versions alike.
TEST(Versions, OrderFromTheSharedTable) {
  std::ifstream in(VMR_VERSION_ORDER_CASES, std::ios::binary);
  ASSERT_TRUE(in) << VMR_VERSION_ORDER_CASES;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto cases = json::parse_value_tree(text);
  ASSERT_TRUE(cases.has_value());
  ASSERT_TRUE(cases->is_array());
  // An empty table would let the loop pass without comparing anything.
  ASSERT_FALSE(cases->empty());
  // A row holds two versions and the expected result. Swapping them must give the negated value,
  // so one row checks both directions and an equal pair gives 0 both ways.
  for (const auto& c : *cases) {
    const std::string a = c.at(0).get<std::string>();
    const std::string b = c.at(1).get<std::string>();
    const int order = c.at(2).get<int>();
    EXPECT_EQ(compare_versions(a, b), order) << a << " vs " << b;
    EXPECT_EQ(compare_versions(b, a), -order) << b << " vs " << a;
  }
}

TEST(Versions, PartsAreLeadingDigits) {
  using Parts = std::vector<std::uint64_t>;
  // A part without leading digits, or one too large for 64 bits, counts as 0 and keeps its place:
  // "1.x.3" gives 1, 0, 3. Even empty text gives one part.
  struct Case {
    const char* text;
    Parts parts;
  } cases[] = {
      {"18446744073709551615.1", {UINT64_MAX, 1}},
      {"18446744073709551616.1", {0, 1}},  // beyond 64 bits
      {"000000000000000000000001", {1}},   // leading zeros alone do not overflow
      {"1.x.3", {1, 0, 3}},
      {"", {0}},
      {"1.", {1, 0}},
      {"vv1.0", {1, 0}},
      {"  V1 ", {1}},
      {"3-beta", {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_version_parts(c.text), c.parts) << c.text;
  EXPECT_EQ(version_of_tag("vv1.0"), "1.0");
  // The leading character is an em space, so trimming has to go beyond ASCII blanks.
  EXPECT_EQ(version_of_tag("\u2003V1 "), "1");
}

TEST(Versions, WebAddresses) {
  // https addresses count as http ones too, so the first flag means either scheme.
  struct Case {
    const char* text;
    bool http, https;
  } cases[] = {
      {"https://example.org/x", true, true},
      {" HTTPS://example/x ", true, true},
      {"http://example.org", true, false},
      {"HTTP://EXAMPLE", true, false},
      {"ftp://example.org/setup.AppImage", false, false},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"https:/one-slash", false, false},
      {"", false, false},
      {"\u00a0https://nbsp-trimmed", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_http_url(c.text), c.http) << c.text;
    EXPECT_EQ(is_https_url(c.text), c.https) << c.text;
  }
}

}  // namespace
}  // namespace vmr::app::updates
