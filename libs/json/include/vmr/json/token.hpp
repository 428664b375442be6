#pragma once
// One JSON value as a reader meets it, from text or from a value tree: its
// kind and, for scalars, its content. Containers are described by kind only.
#include <cstdint>
#include <string>
#include <string_view>

namespace vmr::json {

// JSON numbers in three classes: an integer without sign, a negative integer
// (both within 64 bits), and everything else as a double (fraction, exponent,
// `-0`, integers beyond 64 bits).
struct Number {
  enum class Kind : std::uint8_t { kUnsigned, kNegative, kFloat };
  Kind kind = Kind::kUnsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;

  static Number unsigned_integer(std::uint64_t v) { return {Kind::kUnsigned, v, 0, 0.0}; }
  static Number negative_integer(std::int64_t v) { return {Kind::kNegative, 0, v, 0.0}; }
  static Number floating(double v) { return {Kind::kFloat, 0, 0, v}; }
  double as_double() const;
  // The f32 nearest to the number's text (see narrow_to_f32).
  float as_f32() const;
};

// Rounds a parsed double to f32. Going through a double can land exactly on
// the midpoint between two f32 values although the text was not there; the
// tie is then settled for the f32 whose shortest text reads as that double,
// so every f32 the writer wrote reads back as itself on either road.
float narrow_to_f32(double value);

enum class TokenKind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

struct Token {
  TokenKind kind = TokenKind::kNull;
  bool boolean = false;
  Number number;
  std::string_view text;  // kString: the unescaped text, valid until the next read
};

// The description of a value in "invalid type" and "invalid value" errors:
// "null", "boolean `true`", "integer `-3`", "floating point `1.5`",
// "string \"a\\\"b\"", "sequence", "map".
std::string describe(const Token& token);

// "invalid type: {description}, expected {expecting}"
std::string invalid_type_message(const Token& token, std::string_view expecting);
// "invalid value: {description}, expected {expecting}"
std::string invalid_value_message(const Token& token, std::string_view expecting);

}  // namespace vmr::json
