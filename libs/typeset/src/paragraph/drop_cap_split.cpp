/*
 * Cuts UTF-8 text into an initial and the remaining body, working in byte offsets throughout.
 * White space before the initial and after it belongs to neither part, so `rest_offset` may lie
 * beyond the initial's end. Blank text yields no initial and an offset at its end.
 */
#include "records/unicode_space.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/paragraph/drop_cap_fit.hpp"

namespace vmr::typeset {
namespace {

bool is_space_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto d = utf8::decode(text, pos);
  length = d.length;
  return d.valid && is_white_space(d.code_point);
}

// Marks that belong to the letter before them.
bool is_combining(char32_t c) {
  // U+05BE, the maqaf, falls in the gap between the ranges and so counts as a character of its
  // own.
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05BD) || (c >= 0x05BF && c <= 0x05C7) ||
         c == 0xFB1E;
}

std::size_t skip_spaces(std::string_view text, std::size_t pos) {
  std::size_t length = 0;
  while (pos < text.size() && is_space_at(text, pos, length)) pos += length;
  return pos;
}

}  // namespace

DropCapSplit split_drop_cap_text(std::string_view text, const core::DropCapConfig& config) {
  DropCapSplit out;
  const std::size_t begin = skip_spaces(text, 0);
  if (begin == text.size()) {
    out.rest_offset = text.size();
    return out;
  }
  out.drop_offset = begin;

  std::size_t end = begin;
  std::size_t length = 0;
  if (config.whole_word) {
    while (end < text.size() && !is_space_at(text, end, length)) end += length;
  } else {
    // A count of 0 still takes one character.
    const std::size_t wanted = std::max<std::size_t>(config.characters_count, 1);
    std::size_t bases = 0;
    while (end < text.size()) {
      const auto d = utf8::decode(text, end);
      if (d.valid && is_white_space(d.code_point) && bases > 0) break;
      // The limit is tested only at a new base, so marks after the last wanted letter stay with
      // it. Invalid bytes count as bases.
      if (!(d.valid && is_combining(d.code_point))) {
        if (bases == wanted) break;
        ++bases;
      }
      end += d.length;
    }
  }

  out.text = std::string(trim_white_space(text.substr(begin, end - begin)));
  const std::size_t rest = skip_spaces(text, end);
  out.rest = std::string(text.substr(rest));
  out.rest_offset = rest;
  return out;
}

}  // namespace vmr::typeset
