#include <gtest/gtest.h>

#include "version.hpp"

namespace vmr::app::updates {
namespace {

TEST(Versions, ComparePartByPart) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"1.2", "1.2.0", 0},
      {"0.37.0-beta", "0.37.0", 0},  // the suffix is cut off with the letters
      {"1.2.3-rc.4", "1.2.3", 1},    // read as 1, 2, 3, 4
      {"0.38.0", "0.37.0", 1},
      {"0.37.0", "0.38.0", -1},
      {"1", "0.37.0", 1},
      {"v0.37.0", "0.37.0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(Versions, PartsAreLeadingDigits) {
  using Parts = std::vector<std::uint64_t>;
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
  EXPECT_EQ(version_of_tag("\u2003V1 "), "1");
}

TEST(Versions, WebAddresses) {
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
