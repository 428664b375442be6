#pragma once
// Colours, components as fractions 0..1. Values outside that range are kept as
// given; consumers clamp what they use.
#include <array>
#include <string>
#include <string_view>
#include <variant>

namespace vmr::core {

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct DeviceCmyk {
  float c = 0.0f;
  float m = 0.0f;
  float y = 0.0f;
  float k = 0.0f;
  friend bool operator==(const DeviceCmyk&, const DeviceCmyk&) = default;
};

struct Spot {
  std::string name;
  float tint = 0.0f;
  std::array<float, 4> fallback_cmyk{};  // c, m, y, k of the full-strength ink
  friend bool operator==(const Spot&, const Spot&) = default;
};

// The alternatives are in declaration order (Rgb, DeviceCmyk, Spot), so
// `index()` selects the JSON variant name from kColorVariantNames. `==` is
// colour equality: same variant, components compared as floats.
using Color = std::variant<Rgb, DeviceCmyk, Spot>;

inline constexpr std::array<std::string_view, 3> kColorVariantNames{"Rgb", "DeviceCmyk", "Spot"};

inline std::string_view color_variant_name(const Color& color) {
  return color.index() < kColorVariantNames.size() ? kColorVariantNames[color.index()] : std::string_view{};
}

bool color_equals(const Color& a, const Color& b);

// "#rrggbb" in lower case; non-finite components count as 0, a non-finite
// spot tint as 1, everything clamped to 0..1.
std::string color_to_css(const Color& color);

}  // namespace vmr::core
