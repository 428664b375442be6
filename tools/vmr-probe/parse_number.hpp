#pragma once
// Whole-argument number parsing for subcommand options.
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace vmr::probe {

// The number the whole text spells, or nullopt.
template <class T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vmr::probe
