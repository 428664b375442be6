#pragma once
// Every colour that reaches a PDF file is process CMYK for the export's
// printing condition, capped at its total ink. Plain arithmetic on values:
// these run once per pixel of a colour image.
#include "vmr/core/color.hpp"
#include "vmr/pdf/output_condition.hpp"

namespace vmr::pdf {

struct Cmyk {
  float c = 0, m = 0, y = 0, k = 0;
  friend bool operator==(const Cmyk&, const Cmyk&) = default;
};

// NaN becomes 0, anything else is limited to 0..1.
float clamp_unit(float v);

Cmyk color_to_cmyk(const core::Color& color, OutputCondition condition);
Cmyk rgb_to_cmyk(float r, float g, float b, OutputCondition condition);
Cmyk limit_total_ink(Cmyk value, float tac_percent);

}  // namespace vmr::pdf
