#pragma once
// Comparing keywords that authors may write in any ASCII case.
#include <algorithm>
#include <string_view>

namespace vmr {

constexpr bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace vmr
