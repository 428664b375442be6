#pragma once
// The JSON name of every enumeration variant, in declaration order. The order
// is also the order of the names listed in "unknown variant" errors.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vmr::core {

// Specialised next to each enumeration: `static constexpr std::array kNames`.
template <class E>
struct EnumNames;

template <class E>
constexpr std::span<const std::string_view> variant_names() {
  return EnumNames<E>::kNames;
}

template <class E>
constexpr std::string_view variant_name(E value) {
  const auto index = static_cast<std::size_t>(value);
  const auto names = variant_names<E>();
  return index < names.size() ? names[index] : std::string_view{};
}

template <class E>
constexpr std::optional<E> variant_from_name(std::string_view name) {
  const auto names = variant_names<E>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace vmr::core

#define VMR_CORE_ENUM_NAMES(Type, ...)                                                \
  template <>                                                                         \
  struct vmr::core::EnumNames<Type> {                                                 \
    static constexpr std::array kNames = std::to_array<std::string_view>({__VA_ARGS__}); \
  }
