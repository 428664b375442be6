#pragma once
// The vmr-asset scheme that serves the user's installed fonts to the page:
// the Origin check, the font server over the fonts folder, and the URL of a
// font file name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vmr::app {

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The three origins under which the shell serves its own page.
inline constexpr std::string_view kShellOrigins[] = {
    "vmr-app://localhost", "http://vmr-app.localhost", "https://vmr-app.localhost"};

// None: no Origin header. A value that is not printable ASCII (tabs allowed)
// counts as none. Trimmed and ASCII lower-cased before the comparison.
bool is_accepted_asset_origin(const std::optional<std::string>& origin);

// The answer for a request path ("/fonts/" and the percent-encoded name):
// 200 with Content-Type, Cache-Control and Access-Control-Allow-Origin, or an
// empty 403 or 404.
SchemeResponse serve_font_asset(const std::filesystem::path& fonts_dir,
                                std::string_view request_path);

// "vmr-asset://localhost/fonts/" and the name percent-encoded byte by byte
// (RFC 3986 unreserved characters kept).
std::string font_asset_url(std::string_view file_name);

}  // namespace vmr::app
