#pragma once
// UTF-8 and code-point helpers. The model counts characters as Unicode scalar
// values; these convert between that count and byte offsets at each boundary.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

struct Decoded {
  char32_t code_point;  // kReplacement when !valid
  std::size_t length;   // bytes consumed, at least 1 when pos < size
  bool valid;
};

// The general case of decode: sequences of three and four bytes, and every
// invalid form.
Decoded decode_long(std::string_view text, std::size_t pos);

// Decodes the scalar value starting at byte `pos` (pos < text.size()).
// Overlong forms, surrogates, values above U+10FFFF and truncated sequences
// are invalid and consume one byte. Inline for the one- and two-byte forms
// (Latin and Hebrew text), which every text loop meets.
inline Decoded decode(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1, true};
  if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && text.size() - pos >= 2) {
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if ((b1 & 0xC0) == 0x80) return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F)), 2, true};
  }
  return decode_long(text, pos);
}

bool is_valid(std::string_view text);

// The text with every maximal subpart of an ill-formed sequence replaced by
// one U+FFFD (the bytes that begin a well-formed sequence but do not end
// it): "E2 82 41" gives U+FFFD followed by "A".
std::string replace_ill_formed(std::string_view text);
bool is_scalar_value(char32_t cp);

// Appends the UTF-8 form of a scalar value; anything else appends U+FFFD.
void append(std::string& out, char32_t cp);
std::string encode(char32_t cp);

std::size_t count_code_points(std::string_view text);

// Byte offset of the code point with index `index`; `index` equal to the
// count gives text.size(); beyond it gives nullopt.
std::optional<std::size_t> byte_offset(std::string_view text, std::size_t index);

// The byte offsets of many code-point indexes in one walk over the text,
// whatever their order: entry i is byte_offset(text, indexes[i]), an index
// beyond the text's count giving text.size(). Converting a paragraph's span
// bounds one by one would walk the text once for each.
std::vector<std::size_t> byte_offsets(std::string_view text, std::span<const std::size_t> indexes);

// Number of code points that start before byte `offset`.
std::size_t code_point_index(std::string_view text, std::size_t offset);

std::u32string to_u32(std::string_view text);
std::string from_u32(std::u32string_view text);

// Substring by half-open code-point range, clamped to the text.
std::string_view slice(std::string_view text, std::size_t start, std::size_t end);

}  // namespace vmr::utf8
