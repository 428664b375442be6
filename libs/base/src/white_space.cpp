/*
 * Skips leading white space, then walks the rest forward and moves end past each character that is
 * not white space. An invalid byte counts as text and is kept.
 */
#include "vmr/base/white_space.hpp"

#include "vmr/base/utf8.hpp"

namespace vmr::utf8 {

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = decode(text, begin);
    if (!d.valid || !is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const auto d = decode(text, pos);
    pos += d.length;
    if (!d.valid || !is_white_space(d.code_point)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vmr::utf8
