/*
 * Turns a colour into a CSS hex string such as #808080. color_to_css reduces each kind of colour
 * to red, green and blue between 0 and 1, and append_byte writes each channel as two hex digits.
 */
#include "vmr/core/color.hpp"

#include <algorithm>
#include <cmath>

namespace vmr::core {
namespace {

// NaN needs its own test because std::clamp would pass it through, and converting it to an integer
// in append_byte would be undefined.
float safe_component(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

struct Channels {
  float r, g, b;
};

Channels cmyk_channels(float c, float m, float y, float k) {
  c = safe_component(c);
  m = safe_component(m);
  y = safe_component(y);
  k = safe_component(k);
  return {(1.0f - c) * (1.0f - k), (1.0f - m) * (1.0f - k), (1.0f - y) * (1.0f - k)};
}

void append_byte(std::string& out, float v) {
  static constexpr char kHex[] = "0123456789abcdef";
  // std::round takes halves away from zero.
  const float scaled = std::clamp(std::round(v * 255.0f), 0.0f, 255.0f);
  const auto byte = static_cast<unsigned>(scaled);
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

}  // namespace

bool color_equals(const Color& a, const Color& b) { return a == b; }

std::string color_to_css(const Color& color) {
  Channels ch{};
  if (const auto* rgb = std::get_if<Rgb>(&color)) {
    ch = {safe_component(rgb->r), safe_component(rgb->g), safe_component(rgb->b)};
  } else if (const auto* cmyk = std::get_if<DeviceCmyk>(&color)) {
    ch = cmyk_channels(cmyk->c, cmyk->m, cmyk->y, cmyk->k);
  } else {
    const auto& spot = std::get<Spot>(color);
    // A tint that is not finite counts as full strength, not as 0. Example: tint 0.5 on a fallback
    // of pure black gives k = 0.5, channels of 0.5 and #808080.
    const float tint = std::isfinite(spot.tint) ? std::clamp(spot.tint, 0.0f, 1.0f) : 1.0f;
    const auto& f = spot.fallback_cmyk;
    ch = cmyk_channels(f[0] * tint, f[1] * tint, f[2] * tint, f[3] * tint);
  }
  std::string out = "#";
  append_byte(out, ch.r);
  append_byte(out, ch.g);
  append_byte(out, ch.b);
  return out;
}

}  // namespace vmr::core
