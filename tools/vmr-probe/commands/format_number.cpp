// format-f32 X, format-f64 X: the number as every JSON output writes it.
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "probe.hpp"
#include "vmr/json/number_format.hpp"

namespace {

using vmr::probe::Args;

// The one argument as a decimal number: the nearest value of the type, an
// infinity or a zero of its sign beyond the type's range; none when the text
// is no number or lies beyond the range of a 64-bit float.
template <class Float>
std::optional<Float> parse_argument(std::string_view text) {
  Float value = 0;
  const char* end = text.data() + text.size();
  auto res = std::from_chars(text.data(), end, value);
  if (res.ptr != end || res.ec == std::errc::invalid_argument) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) {
    double wide = 0;
    res = std::from_chars(text.data(), end, wide);
    if (res.ec != std::errc{}) return std::nullopt;
    value = static_cast<Float>(wide);
  }
  return value;
}

template <class Float, class Format>
int run_format(Args args, Format format) {
  if (args.size() != 1) return vmr::probe::usage_error("expected one number");
  const std::optional<Float> value = parse_argument<Float>(args[0]);
  if (!value) return vmr::probe::usage_error("not a decimal number in range: " + std::string(args[0]));
  std::cout << format(*value).view() << '\n';
  return 0;
}

int run_format_f32(Args args) { return run_format<float>(args, vmr::json::format_f32); }
int run_format_f64(Args args) { return run_format<double>(args, vmr::json::format_f64); }

}  // namespace

VMR_PROBE_COMMAND("format-f32", "X  (the decimal X rounded to the nearest f32, as JSON writes it)", run_format_f32);
VMR_PROBE_COMMAND("format-f64", "X  (the decimal X as a 64-bit float, as JSON writes it)", run_format_f64);
