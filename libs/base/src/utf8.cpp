/*
 * Checks, counts, cuts and converts UTF-8 text by code point. The functions that read text walk it
 * with decode, which leaves the longer and invalid forms to decode_long; those that build UTF-8 go
 * through append. An invalid byte moves the walk on by one and counts as one code point, so
 * counts, offsets and slices agree even on ill-formed text.
 */
#include "vmr/base/utf8.hpp"

#include <algorithm>
#include <numeric>

namespace vmr::utf8 {

bool is_scalar_value(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

Decoded decode_long(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t len;
  char32_t cp;
  // The smallest value that needs this length. A smaller result is an overlong form: C0 80 decodes
  // to 0, below 0x80, and is refused.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte with no lead before it, or a byte from F8 to FF.
    return {kReplacement, 1, false};
  }
  if (text.size() - pos < len) return {kReplacement, 1, false};
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {kReplacement, 1, false};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || !is_scalar_value(cp)) return {kReplacement, 1, false};
  return {cp, len, true};
}

bool is_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

void append(std::string& out, char32_t cp) {
  if (!is_scalar_value(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode(char32_t cp) {
  std::string out;
  append(out, cp);
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) i += decode(text, i).length;
  return n;
}

std::optional<std::size_t> byte_offset(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < index; ++n) {
    // The end is tested only when another step is needed, so for "ab" index 2 gives 2 and index 3
    // gives nullopt.
    if (i >= text.size()) return std::nullopt;
    i += decode(text, i).length;
  }
  return i;
}

std::vector<std::size_t> byte_offsets(std::string_view text, std::span<const std::size_t> indexes) {
  std::vector<std::size_t> order(indexes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!std::is_sorted(indexes.begin(), indexes.end()))
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return indexes[a] < indexes[b]; });
  std::vector<std::size_t> out(indexes.size(), text.size());
  std::size_t byte = 0;
  std::size_t n = 0;
  // Going through the indexes in ascending order lets byte and n move only forward. For indexes
  // {3, 1} the order is {1, 0}, and each result is stored at its index's original place; equal
  // indexes get the same offset without a step.
  for (const std::size_t k : order) {
    while (n < indexes[k] && byte < text.size()) {
      byte += decode(text, byte).length;
      ++n;
    }
    out[k] = byte;
  }
  return out;
}

std::size_t code_point_index(std::string_view text, std::size_t offset) {
  std::size_t n = 0;
  // An offset inside a character counts that character too, since it starts earlier: offset 1 in a
  // two-byte letter gives 1.
  for (std::size_t i = 0; i < text.size() && i < offset; ++n) i += decode(text, i).length;
  return n;
}

std::u32string to_u32(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    out.push_back(d.code_point);
    i += d.length;
  }
  return out;
}

std::string from_u32(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append(out, cp);
  return out;
}

std::string_view slice(std::string_view text, std::size_t start, std::size_t end) {
  if (end < start) end = start;
  const std::size_t b = byte_offset(text, start).value_or(text.size());
  // Goes on from the start offset instead of walking the text from its beginning again. A start
  // beyond the text gives an empty view at its end.
  std::size_t e = b;
  for (std::size_t n = start; n < end && e < text.size(); ++n) e += decode(text, e).length;
  return text.substr(b, e - b);
}

}  // namespace vmr::utf8
