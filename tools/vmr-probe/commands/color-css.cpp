// vmr-probe color-css rgb R G B | cmyk C M Y K | spot TINT C M Y K
#include <iostream>
#include <optional>
#include <vector>

#include "parse_number.hpp"
#include "probe.hpp"
#include "vmr/core/color.hpp"

namespace {

// One argument that does not parse voids the whole list; no arguments at all give an empty list,
// which is not a failure.
std::optional<std::vector<float>> numbers(vmr::probe::Args args) {
  std::vector<float> out;
  for (std::string_view a : args) {
    const auto v = vmr::probe::parse_number<float>(a);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

int run_color_css(vmr::probe::Args args) {
  constexpr std::string_view kUsage = "color-css takes rgb R G B, cmyk C M Y K or spot TINT C M Y K";
  if (args.empty()) return vmr::probe::usage_error(kUsage);
  // The first argument names the colour form, so the numbers start at the second.
  const auto v = numbers(args.subspan(1));
  if (!v) return vmr::probe::usage_error("color-css components must be numbers");
  std::optional<vmr::core::Color> color;
  // Name and count must both match. "rgb 1 2" parses as numbers but sets no colour, and so ends in
  // the usage error below.
  if (args[0] == "rgb" && v->size() == 3) color = vmr::core::Rgb{(*v)[0], (*v)[1], (*v)[2]};
  if (args[0] == "cmyk" && v->size() == 4) color = vmr::core::DeviceCmyk{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
  // The first number is the tint and the other four are the CMYK values; the name is fixed, as the
  // command line gives none.
  if (args[0] == "spot" && v->size() == 5)
    color = vmr::core::Spot{"Probe", (*v)[0], {(*v)[1], (*v)[2], (*v)[3], (*v)[4]}};
  if (!color) return vmr::probe::usage_error(kUsage);
  std::cout << vmr::core::color_to_css(*color) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("color-css", "rgb R G B | cmyk C M Y K | spot TINT C M Y K", run_color_css);
