#include "version.hpp"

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
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool starts_with_scheme(std::string_view text, std::string_view scheme) {
  return ascii_lower(utf8::trim_white_space(text)).starts_with(scheme);
}

}  // namespace

std::vector<std::uint64_t> parse_version_parts(std::string_view version) {
  const std::string text = version_of_tag(version);
  std::vector<std::uint64_t> parts;
  std::string_view rest = text;
  for (;;) {
    const auto dot = rest.find('.');
    parts.push_back(leading_number(rest.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts;
}

int compare_versions(std::string_view a, std::string_view b) {
  const auto pa = parse_version_parts(a);
  const auto pb = parse_version_parts(b);
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const std::uint64_t x = i < pa.size() ? pa[i] : 0;
    const std::uint64_t y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

bool is_http_url(std::string_view text) {
  return starts_with_scheme(text, "http://") || starts_with_scheme(text, "https://");
}

bool is_https_url(std::string_view text) {
  return starts_with_scheme(text, "https://");
}

}  // namespace vmr::app::updates
