#pragma once
// The one number text of every JSON output: the shortest decimal digits that
// read back to the same value, laid out plainly for moderate exponents and in
// scientific form otherwise. A value that is not finite has no JSON number and
// is written as null.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vmr::json {

// A formatted number, held inline so that formatting never allocates.
class NumberText {
 public:
  std::string_view view() const { return {chars_.data(), size_}; }
  operator std::string_view() const { return view(); }

 private:
  friend NumberText format_f32(float value);
  friend NumberText format_f64(double value);
  std::array<char, 32> chars_{};
  std::size_t size_ = 0;
};

// 32-bit floats: plain notation for decimal exponents -6 to 12
// ("6.0", "0.000001", "123456790.0"), else scientific ("1e+13", "1.5e-7").
NumberText format_f32(float value);

// 64-bit floats (free JSON values): plain notation for exponents -5 to 15
// ("0.00001", "0.30000000000000004"), else scientific ("1e-6", "1e+16").
NumberText format_f64(double value);

inline void append_f32(std::string& out, float value) { out += format_f32(value).view(); }
inline void append_f64(std::string& out, double value) { out += format_f64(value).view(); }

}  // namespace vmr::json
