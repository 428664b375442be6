/*
 * Turns version texts into an order and tests addresses by their scheme. A text is first stripped
 * by version_of_tag, then cut into views of its core and pre-release, and the core is read into
 * numbers. compare_versions goes through the cores first and looks at the pre-releases only when
 * these tie. Nothing here fails or keeps state: odd input still gives a value, such as 0 for a
 * piece without digits.
 */
#include "version.hpp"

#include <algorithm>

#include "vmr/base/white_space.hpp"

namespace vmr::app::updates {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string version_of_tag(std::string_view tag) {
  std::string_view t = utf8::trim_white_space(tag);
  while (!t.empty() && (t.front() == 'v' || t.front() == 'V')) t.remove_prefix(1);
  return std::string(t);
}

namespace {

std::uint64_t leading_number(std::string_view piece) {
  std::uint64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as unsigned arithmetic would wrap round unnoticed:
    // 18446744073709551615 is still read, while a last digit of 6 gives 0.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool starts_with_scheme(std::string_view text, std::string_view scheme) {
  // Only the text is lower-cased, so the scheme passed in must be lower case already.
  return ascii_lower(utf8::trim_white_space(text)).starts_with(scheme);
}

// The core and the pre-release of a version text without its "v": "1.2-rc.1+b7"
// gives "1.2" and "rc.1".
struct VersionPieces {
  // Views into the text given to version_pieces, so callers keep that string in a named local for
  // as long as they use the pieces.
  std::string_view core, pre_release;
};

VersionPieces version_pieces(std::string_view text) {
  // Build data goes first, so that a dash inside it starts no pre-release: "1.2+b-7" gives "1.2"
  // and "".
  text = text.substr(0, text.find('+'));
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return {text, {}};
  return {text.substr(0, dash), text.substr(dash + 1)};
}

std::vector<std::uint64_t> core_parts(std::string_view rest) {
  std::vector<std::uint64_t> parts;
  for (;;) {
    const auto dot = rest.find('.');
    parts.push_back(leading_number(rest.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts;
}

bool is_number(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int sign(int v) {
  return (v > 0) - (v < 0);
}

// Numbers of any length: without their leading zeros, the longer is larger.
int compare_numbers(std::string_view x, std::string_view y) {
  while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
  while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
  if (x.size() != y.size()) return x.size() > y.size() ? 1 : -1;
  // With equal lengths, character order is the order by value, so no conversion can overflow.
  return sign(x.compare(y));
}

// "" is the release itself, newer than any of its pre-releases.
int compare_pre_releases(std::string_view a, std::string_view b) {
  // A bare trailing dash leaves an empty pre-release too, so "1.0-" equals "1.0".
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (;;) {
    const auto da = a.find('.');
    const auto db = b.find('.');
    const std::string_view x = a.substr(0, da);
    const std::string_view y = b.substr(0, db);
    const bool nx = is_number(x);
    const bool ny = is_number(y);
    // "rc.2" is older than "rc.10", as 2 and 10 are numbers, but "rc10" is older than "rc2", as
    // both are words.
    const int order = nx && ny ? compare_numbers(x, y) : nx != ny ? (nx ? -1 : 1) : sign(x.compare(y));
    if (order != 0) return order;
    // All identifiers so far were equal, so the list that ends here is the older: "rc" against
    // "rc.1" gives -1.
    if (da == std::string_view::npos || db == std::string_view::npos) {
      if (da == db) return 0;
      return da == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

std::vector<std::uint64_t> parse_version_parts(std::string_view version) {
  const std::string text = version_of_tag(version);
  return core_parts(version_pieces(text).core);
}

int compare_versions(std::string_view a, std::string_view b) {
  const std::string ta = version_of_tag(a);
  const std::string tb = version_of_tag(b);
  const VersionPieces va = version_pieces(ta);
  const VersionPieces vb = version_pieces(tb);
  const auto pa = core_parts(va.core);
  const auto pb = core_parts(vb.core);
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const std::uint64_t x = i < pa.size() ? pa[i] : 0;
    const std::uint64_t y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return compare_pre_releases(va.pre_release, vb.pre_release);
}

bool is_http_url(std::string_view text) {
  return starts_with_scheme(text, "http://") || starts_with_scheme(text, "https://");
}

bool is_https_url(std::string_view text) {
  return starts_with_scheme(text, "https://");
}

}  // namespace vmr::app::updates
