// Replacement of ill-formed UTF-8 by maximal subparts.
#include <cstdint>

#include "vmr/base/utf8.hpp"

namespace vmr::utf8 {
namespace {

struct Lead {
  std::size_t continuations;
  // The range of the first continuation byte; the others are 80..BF.
  std::uint8_t first_low;
  std::uint8_t first_high;
};

// Well-formed sequences by their first byte; count 0: not a lead byte.
constexpr Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string replace_ill_formed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[pos]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    const Lead lead = lead_of(b);
    std::size_t len = 1;
    while (len <= lead.continuations && pos + len < text.size()) {
      const auto c = static_cast<std::uint8_t>(text[pos + len]);
      const bool fits =
          len == 1 ? c >= lead.first_low && c <= lead.first_high : c >= 0x80 && c <= 0xBF;
      if (!fits) break;
      ++len;
    }
    if (lead.continuations > 0 && len == lead.continuations + 1)
      out.append(text.substr(pos, len));
    else
      append(out, kReplacement);
    pos += len;
  }
  return out;
}

}  // namespace vmr::utf8
