/*
 * Converts RGB, CMYK and spot colours to CMYK whose ink total respects the output condition. Each
 * kind of colour is clamped to 0..1 first and then passes through limit_total_ink, apart from pure
 * black and white in RGB, which return early.
 */
#include "vmr/pdf/color_conversion.hpp"

#include <algorithm>
#include <cmath>

namespace vmr::pdf {

float clamp_unit(float v) {
  return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v));
}

Cmyk limit_total_ink(Cmyk v, float tac_percent) {
  if (v.c <= 0.0001f && v.m <= 0.0001f && v.y <= 0.0001f && v.k >= 0.999f) return {0, 0, 0, 1};
  const float limit = std::clamp(tac_percent / 100.0f, 1.0f, 4.0f);
  const float total = (v.c + v.m + v.y) + v.k;
  if (total <= limit + 0.00001f) return v;
  // Black is kept and the other inks shrink by one factor, which preserves their ratio. With a
  // limit of 3 and all four inks at 1, f is (3 - 1) / 3 = 0.667 and the total becomes 3.
  const float f = std::max(limit - v.k, 0.0f) / (v.c + v.m + v.y);
  return {clamp_unit(v.c * f), clamp_unit(v.m * f), clamp_unit(v.y * f), v.k};
}

Cmyk rgb_to_cmyk(float r, float g, float b, OutputCondition condition) {
  r = clamp_unit(r);
  g = clamp_unit(g);
  b = clamp_unit(b);
  if (r <= 0.0001f && g <= 0.0001f && b <= 0.0001f) return {0, 0, 0, 1};
  if (r >= 0.9999f && g >= 0.9999f && b >= 0.9999f) return {0, 0, 0, 0};
  const OutputConditionInfo& info = condition_info(condition);
  const float k = clamp_unit(std::min({1.0f - r, 1.0f - g, 1.0f - b}) * info.gcr_factor);
  // The floor keeps the divisions below finite when k reaches 1.
  const float d = std::max(1.0f - k, 0.00001f);
  const Cmyk raw{clamp_unit((1.0f - r - k) / d), clamp_unit((1.0f - g - k) / d),
                 clamp_unit((1.0f - b - k) / d), k};
  return limit_total_ink(raw, info.tac_percent);
}

Cmyk color_to_cmyk(const core::Color& color, OutputCondition condition) {
  const float tac = condition_info(condition).tac_percent;
  if (const auto* rgb = std::get_if<core::Rgb>(&color))
    return rgb_to_cmyk(rgb->r, rgb->g, rgb->b, condition);
  if (const auto* cmyk = std::get_if<core::DeviceCmyk>(&color))
    return limit_total_ink(
        {clamp_unit(cmyk->c), clamp_unit(cmyk->m), clamp_unit(cmyk->y), clamp_unit(cmyk->k)}, tac);
  const auto& spot = std::get<core::Spot>(color);
  const float t = clamp_unit(spot.tint);
  const auto& f = spot.fallback_cmyk;
  return limit_total_ink(
      {clamp_unit(f[0] * t), clamp_unit(f[1] * t), clamp_unit(f[2] * t), clamp_unit(f[3] * t)},
      tac);
}

}  // namespace vmr::pdf
