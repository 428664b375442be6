#pragma once
// Version texts and addresses as the update services read them: a version
// is a list of unsigned 64-bit parts compared position by position, and an
// address is judged by its scheme alone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::app::updates {

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Trimmed of Unicode white space, then of every leading "v" or "V"; the core
// (the text before any "-" or "+") split at ".", each piece read by its
// leading ASCII digits (none, or beyond 64 bits: 0). "" gives the single part 0.
std::vector<std::uint64_t> parse_version_parts(std::string_view version);

// 1 when a is newer than b, -1 when older, 0 when equal. Cores compare part by
// part (missing parts are 0); at an equal core a pre-release (after "-") is
// older than the release, and two pre-releases compare by their dotted
// identifiers: numbers by value, below words, words in ASCII order, a shorter
// list first. Build data (after "+") is not compared.
int compare_versions(std::string_view a, std::string_view b);

// The text trimmed and every leading "v" or "V" removed: "  V1 " gives "1".
std::string version_of_tag(std::string_view tag);

// Trimmed, ASCII lower-cased, the text starts with "http://" or "https://".
bool is_http_url(std::string_view text);
// The same test for "https://" alone: the only scheme anything is fetched over.
bool is_https_url(std::string_view text);

}  // namespace vmr::app::updates
