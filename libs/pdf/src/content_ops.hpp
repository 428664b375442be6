#pragma once
// Operator lines of a content stream: operands separated by single spaces,
// the operator after them and a newline.
#include <initializer_list>
#include <string>
#include <string_view>

#include "vmr/pdf/object_writer.hpp"

namespace vmr::pdf {

inline void op(std::string& out, std::initializer_list<float> operands, std::string_view name) {
  for (const float v : operands) {
    append_real(out, v);
    out += ' ';
  }
  out += name;
  out += '\n';
}

// x0 y0 m, x1 y1 l, S
inline void stroke_line(std::string& out, float x0, float y0, float x1, float y1) {
  op(out, {x0, y0}, "m");
  op(out, {x1, y1}, "l");
  op(out, {}, "S");
}

}  // namespace vmr::pdf
