/*
 * Turns a float into the shortest decimal digits that read back as the same value, then lays them
 * out plainly or with an exponent, depending on the size of the decimal exponent. Both public
 * functions share one layout routine and differ in float type and in the range written plainly.
 */
#include "vmr/json/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace vmr::json {
namespace {

// std::to_chars without a precision gives the shortest digits that round-trip
// (nearest to the exact value among equally short ones); the scientific form
// hands them over as d[.ddd]e±XX, from which the layout below is rebuilt.
template <class Float>
std::size_t layout_number(Float value, int plain_min_exponent, int plain_max_exponent,
                          char* out) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return 4;
  }
  char* p = out;
  // Tests the sign bit rather than value < 0, so that negative zero gives "-0.0".
  if (std::signbit(value)) {
    *p++ = '-';
    value = -value;
  }
  if (value == 0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p - out) + 3;
  }

  char sci[40];
  const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* end = res.ptr;
  const char* e_pos = static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(end - sci)));

  char digits[24];
  std::size_t n = 0;
  for (const char* q = sci; q < e_pos; ++q) {
    if (*q != '.') digits[n++] = *q;
  }
  while (n > 1 && digits[n - 1] == '0') --n;  // to_chars gives none, but be exact

  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(e_pos + (e_pos[1] == '+' ? 2 : 1), end, exponent);

  const int count = static_cast<int>(n);
  if (exponent >= plain_min_exponent && exponent <= plain_max_exponent) {
    // 1500 has digits 15 and exponent 3, so two zeros are added: 1500.0.
    if (exponent >= count - 1) {
      std::memcpy(p, digits, n);
      p += n;
      for (int i = 0; i < exponent - count + 1; ++i) *p++ = '0';
      *p++ = '.';
      *p++ = '0';
    } else if (exponent >= 0) {
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      std::memcpy(p, digits, whole);
      p += whole;
      *p++ = '.';
      std::memcpy(p, digits + whole, n - whole);
      p += n - whole;
    } else {
      *p++ = '0';
      *p++ = '.';
      // 0.00125 arrives as 1.25e-03: two zeros, then 125.
      for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
      std::memcpy(p, digits, n);
      p += n;
    }
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, n - 1);
      p += n - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    // Printing the exponent again as an integer drops its padding: e-07 becomes e-7.
    p = std::to_chars(p, p + 4, exponent < 0 ? -exponent : exponent).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

// The value must stay a float: 0.1f widened to double would print as 0.10000000149011612.
NumberText format_f32(float value) {
  NumberText text;
  text.size_ = layout_number(value, -6, 12, text.chars_.data());
  return text;
}

// One millionth comes out as 1e-6 here, but as 0.000001 from format_f32.
NumberText format_f64(double value) {
  NumberText text;
  text.size_ = layout_number(value, -5, 15, text.chars_.data());
  return text;
}

}  // namespace vmr::json
