#pragma once
// Rounding to a whole number, half away from zero, as std::round does, but
// inline: the page content rounds a number for nearly every glyph, and the
// library's round is a call.
#include <cmath>
#include <cstdint>

namespace vmr::pdf {

inline double round_half_away(double x) {
  // From 2^52 on every double is whole; infinities and NaN come back as they are.
  if (!(std::fabs(x) < 4503599627370496.0)) return x;
  double whole = static_cast<double>(static_cast<std::int64_t>(x));  // toward zero
  // The fraction x - whole is exact.
  if (std::fabs(x - whole) >= 0.5) whole += x < 0 ? -1.0 : 1.0;
  return std::copysign(whole, x);  // -0.3 gives -0, as std::round does
}

}  // namespace vmr::pdf
