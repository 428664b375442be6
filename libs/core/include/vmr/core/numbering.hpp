#pragma once
// How a number is written: a scheme, with a gematria style for the Hebrew
// schemes and a prefix, nested base scheme and suffix for Custom.
#include <cstdint>
#include <string>
#include <utility>

#include "vmr/core/heap_value.hpp"
#include "vmr/core/enums.hpp"

namespace vmr::core {

struct NumberingScheme {
  enum class Kind : std::uint8_t {
    Arabic,
    HebrewGematria,
    TorahSiman,
    TorahSeif,
    TorahOt,
    TorahDafAmud,
    RomanLower,
    RomanUpper,
    Custom,
  };

  // A tagged record rather than a variant: the reader sets `kind` from the
  // variant name and then the payload. Fields that `kind` does not use stay
  // at their defaults, so that `==` compares schemes by value.
  Kind kind = Kind::Arabic;
  GematriaStyle gematria_style = GematriaStyle::StandardPunctuation;  // the five Hebrew kinds
  std::string prefix;                                                 // Custom
  HeapValue<NumberingScheme> base;                                    // Custom: always set
  std::string suffix;                                                 // Custom

  static NumberingScheme arabic() { return {}; }
  static NumberingScheme roman_lower() { return simple(Kind::RomanLower); }
  static NumberingScheme roman_upper() { return simple(Kind::RomanUpper); }
  // `kind` is one of the five Hebrew kinds.
  static NumberingScheme hebrew(Kind kind, GematriaStyle style) {
    NumberingScheme s = simple(kind);
    s.gematria_style = style;
    return s;
  }
  static NumberingScheme custom(std::string prefix, NumberingScheme base, std::string suffix) {
    NumberingScheme s = simple(Kind::Custom);
    s.prefix = std::move(prefix);
    s.base = HeapValue<NumberingScheme>(std::move(base));
    s.suffix = std::move(suffix);
    return s;
  }

  // The kinds that carry a GematriaStyle.
  static constexpr bool is_hebrew(Kind k) { return k >= Kind::HebrewGematria && k <= Kind::TorahDafAmud; }

  friend bool operator==(const NumberingScheme&, const NumberingScheme&) = default;

 private:
  static NumberingScheme simple(Kind k) {
    NumberingScheme s;
    s.kind = k;
    return s;
  }
};

}  // namespace vmr::core

VMR_CORE_ENUM_NAMES(vmr::core::NumberingScheme::Kind, "Arabic", "HebrewGematria", "TorahSiman", "TorahSeif",
                    "TorahOt", "TorahDafAmud", "RomanLower", "RomanUpper", "Custom");
