#pragma once
// The attribute values of the SVG subset that ornaments are drawn from:
// attributes found in a tag's text without an XML parser, lengths, number
// lists, paints and transform lists. Nothing here fails: what cannot be read
// is dropped or falls back to the caller's default.
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace vmr::pdf::svg {

// x' = a x + c y + e, y' = b x + d y + f
struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// `t` applied to a point first, then `p`.
AffineTransform compose(const AffineTransform& p, const AffineTransform& t);

struct NoPaint {
  friend bool operator==(const NoPaint&, const NoPaint&) = default;
};
struct CurrentColor {
  friend bool operator==(const CurrentColor&, const CurrentColor&) = default;
};
struct RgbPaint {
  float r = 0, g = 0, b = 0;
  friend bool operator==(const RgbPaint&, const RgbPaint&) = default;
};
using SvgPaint = std::variant<NoPaint, CurrentColor, RgbPaint>;

// A finite single-precision value of the whole text (an optional leading "+"
// allowed); a value too small for a float reads as zero.
std::optional<float> parse_f32(std::string_view text);

bool equals_ascii_ci(std::string_view a, std::string_view b);

std::optional<std::string_view> find_attribute(std::string_view attributes, std::string_view name);
float parse_length_attribute(std::string_view attributes, std::string_view name, float fallback);
std::vector<float> parse_number_list(std::string_view text);
AffineTransform parse_transform(std::optional<std::string_view> text);
SvgPaint parse_paint(std::optional<std::string_view> value, SvgPaint fallback);

}  // namespace vmr::pdf::svg
