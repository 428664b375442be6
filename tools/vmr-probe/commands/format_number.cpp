// format-f32 X, format-f64 X: the number as every JSON output writes it.
#include <charconv>
#include <iostream>
#include <string>
#include <system_error>

#include "probe.hpp"
#include "vmr/json/number_format.hpp"

namespace {

using vmr::probe::Args;

// The whole argument must be a decimal number.
template <class Float>
bool parse_whole(std::string_view text, Float& value, std::errc& error) {
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  error = res.ec;
  return res.ptr == text.data() + text.size();
}

int run_format_f64(Args args) {
  if (args.size() != 1) return vmr::probe::usage_error("format-f64 takes one number");
  double value = 0;
  std::errc error{};
  if (!parse_whole(args[0], value, error) || error == std::errc::invalid_argument)
    return vmr::probe::usage_error("not a decimal number: " + std::string(args[0]));
  if (error == std::errc::result_out_of_range)
    return vmr::probe::usage_error("out of the range of a 64-bit float: " + std::string(args[0]));
  std::cout << vmr::json::format_f64(value).view() << '\n';
  return 0;
}

int run_format_f32(Args args) {
  if (args.size() != 1) return vmr::probe::usage_error("format-f32 takes one number");
  float value = 0;
  std::errc error{};
  if (!parse_whole(args[0], value, error) || error == std::errc::invalid_argument)
    return vmr::probe::usage_error("not a decimal number: " + std::string(args[0]));
  if (error == std::errc::result_out_of_range) {
    // Nearest f32 of a number beyond its range: an infinity or a zero of its sign.
    double wide = 0;
    if (!parse_whole(args[0], wide, error) || error != std::errc{})
      return vmr::probe::usage_error("out of the range of a 64-bit float: " + std::string(args[0]));
    value = static_cast<float>(wide);
  }
  std::cout << vmr::json::format_f32(value).view() << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("format-f32", "X  (the decimal X rounded to the nearest f32, as JSON writes it)", run_format_f32);
VMR_PROBE_COMMAND("format-f64", "X  (the decimal X as a 64-bit float, as JSON writes it)", run_format_f64);
