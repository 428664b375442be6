/*
 * Serves font files from one folder to the page and builds the URLs that ask for them. A request
 * path is cut, checked, decoded, checked again and matched to a font type before the file system
 * is touched. The file found is then resolved to its real location and must lie inside the real
 * fonts folder. A separate check decides which origins are accepted.
 */
#include "vmr/app/font_assets.hpp"

#include <sys/stat.h>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/app/path_policy.hpp"
#include "vmr/base/utf8.hpp"

namespace vmr::app {
namespace fs = std::filesystem;

namespace {

// Larger than any real font collection; keeps a hostile file in the fonts
// folder from exhausting memory.
constexpr std::size_t kMaxFontFileBytes = 256u << 20;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Refuses separators, parent steps and NUL, so that a name can only mean an entry directly in the
// folder.
bool has_forbidden_part(std::string_view name) {
  return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
         name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view encoded) {
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      out += encoded[i];
      continue;
    }
    // Two digits must follow the percent sign: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65,
    // the letter A.
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int hi = hex_digit(encoded[i + 1]);
    const int lo = hex_digit(encoded[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Checked on the whole result, because one character may be spread over several escapes.
  if (!utf8::is_valid(out)) return std::nullopt;
  return out;
}

std::optional<std::string_view> font_content_type(std::string_view lower_name) {
  if (lower_name.ends_with(".ttf")) return "font/ttf";
  if (lower_name.ends_with(".otf")) return "font/otf";
  if (lower_name.ends_with(".woff")) return "font/woff";
  if (lower_name.ends_with(".woff2")) return "font/woff2";
  return std::nullopt;
}

SchemeResponse status_only(int status) {
  return SchemeResponse{status, {}, {}};
}

}  // namespace

bool is_accepted_asset_origin(const std::optional<std::string>& origin) {
  // A request without an origin is accepted, while one whose origin is blank is refused below.
  if (!origin) return true;
  for (const char c : *origin)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return true;
  const std::string value = ascii_lower(trim_ascii(*origin));
  if (value.empty()) return false;
  if (value == "null" || value == "http://localhost") return true;
  for (const auto own : kShellOrigins)
    if (value == own) return true;
  return value.starts_with("http://localhost:") || value.starts_with("http://127.0.0.1:");
}

SchemeResponse serve_font_asset(const fs::path& fonts_dir, std::string_view request_path) {
  if (request_path.empty()) request_path = "/";
  constexpr std::string_view kPrefix = "/fonts/";
  // The length test also turns away the bare prefix, which names no file.
  if (request_path.size() <= kPrefix.size() || !request_path.starts_with(kPrefix))
    return status_only(404);
  const std::string_view encoded = request_path.substr(kPrefix.size());
  if (has_forbidden_part(encoded)) return status_only(404);
  const auto name = percent_decode(encoded);
  // The second check is needed because decoding can create what the first one looked for: %2F
  // becomes a slash only here.
  if (!name || name->empty() || has_forbidden_part(*name)) return status_only(404);
  // Lower case serves only to find the type; the file is opened under the name as requested.
  const std::string lower = ascii_lower(*name);
  const auto content_type = font_content_type(lower);
  if (!content_type) return status_only(404);

  std::error_code ec;
  const fs::path folder_real = fs::canonical(fonts_dir, ec);
  if (ec) return status_only(404);
  // Resolves symbolic links, so a link inside the folder that leads out of it is caught by the
  // comparison below.
  const fs::path file_real = fs::canonical(folder_real / *name, ec);
  if (ec) return status_only(404);
  const std::string folder_key = path_key(folder_real);
  const std::string file_key = path_key(file_real);
  // The added slash keeps a sibling apart: /a/fonts2/x.ttf does not start with /a/fonts/. A folder
  // that is the root itself needs its own case, since "/" plus "/" would match nothing.
  if (!(file_key.starts_with(folder_key + "/") || (folder_key == "/" && file_key.starts_with('/'))))
    return status_only(403);
  if (!fs::is_regular_file(file_real, ec)) return status_only(403);
  auto bytes = base::read_regular_file(file_real, kMaxFontFileBytes);
  if (!bytes) return status_only(404);
  SchemeResponse response;
  response.status = 200;
  response.headers = {{"Content-Type", std::string(*content_type)},
                      {"Cache-Control", "private, max-age=3600"},
                      {"Access-Control-Allow-Origin", "*"}};
  response.body = std::move(*bytes);
  return response;
}

// Escapes every byte outside the unreserved URL characters, so percent_decode gives the name back.
// "A b.ttf" ends as A%20b.ttf, and a character of several UTF-8 bytes gets one escape for each.
std::string font_asset_url(std::string_view file_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "vmr-asset://localhost/fonts/";
  for (const char ch : file_name) {
    // Without the unsigned type a byte above 127 could be negative and index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace vmr::app
