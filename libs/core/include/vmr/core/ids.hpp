#pragma once
// 128-bit node identifiers: 48 bits of milliseconds since 1970, then 80 bits
// derived from a per-process seed and counter. Text form: 26 Crockford
// base-32 digits, most significant first.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vmr/base/error.hpp"

namespace vmr::core {

struct Ulid {
  std::uint64_t hi = 0;  // bits 127..64
  std::uint64_t lo = 0;  // bits 63..0

  // Member order makes the defaulted comparison the 128-bit value order.
  friend constexpr auto operator<=>(const Ulid&, const Ulid&) = default;
  friend constexpr bool operator==(const Ulid&, const Ulid&) = default;
};

inline constexpr std::size_t kUlidTextLength = 26;

enum class UlidError { WrongLength, ExceedsRange, InvalidCharacter };

// The three fixed texts; a ULID error carries no detail.
std::string_view error_text(UlidError kind);

// Never fails; safe from any thread.
Ulid new_ulid();

// Accepts either case; rejects hyphens, spaces and the alias letters I L O U.
vmr::Result<Ulid, UlidError> parse_ulid(std::string_view text);

// Upper-case 26-character form; the display form of every identifier.
std::string format_ulid(const Ulid& id);

// The same text without an allocation, for writers.
struct UlidText {
  char digits[kUlidTextLength];
  std::string_view view() const { return {digits, kUlidTextLength}; }
};
UlidText format_ulid_text(const Ulid& id);

// The millisecond time stored in the top 48 bits.
constexpr std::uint64_t ulid_timestamp_ms(const Ulid& id) { return id.hi >> 16; }

}  // namespace vmr::core

template <>
struct std::hash<vmr::core::Ulid> {
  std::size_t operator()(const vmr::core::Ulid& id) const noexcept {
    // The low bits are already well mixed; fold the time in for ids built by hand.
    return static_cast<std::size_t>(id.lo ^ (id.hi * 0x9E3779B97F4A7C15ull));
  }
};
