/*
 * Converts parsed numbers to floating point and words tokens for error messages. The messages pass
 * through describe(), so a value is named alike whether its type or its value was wrong.
 */
#include "vmr/json/token.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "vmr/json/number_format.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

double Number::as_double() const {
  switch (kind) {
    case Kind::kUnsigned: return static_cast<double>(u);
    case Kind::kNegative: return static_cast<double>(i);
    case Kind::kFloat: return f;
  }
  return f;
}

// Integers convert straight to float; going through double first could round them twice.
float Number::as_f32() const {
  switch (kind) {
    case Kind::kUnsigned: return static_cast<float>(u);
    case Kind::kNegative: return static_cast<float>(i);
    case Kind::kFloat: return narrow_to_f32(f);
  }
  return narrow_to_f32(f);
}

// Narrowing text by way of a double rounds twice, which matters when the double falls exactly
// halfway between two floats. The tie then goes to the float whose shortest decimal text reads
// back as this very double.
float narrow_to_f32(double value) {
  const float nearest = static_cast<float>(value);
  if (!std::isfinite(nearest) || static_cast<double>(nearest) == value) return nearest;
  // The neighbour on the other side of `value`, so that the two floats enclose it.
  const float other = std::nextafter(
      nearest, value > nearest ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
  if (!std::isfinite(other)) return nearest;
  // Adjacent f32 values differ in one bit of a 24-bit significand, so their
  // midpoint is exact in a double.
  const double midpoint = (static_cast<double>(nearest) + static_cast<double>(other)) / 2.0;
  if (midpoint != value) return nearest;
  // 16777217 lies midway between 16777216 and 16777218; neither prints as 16777217, so the plain
  // cast's 16777216 stands.
  for (const float candidate : {nearest, other}) {
    char buffer[32];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, candidate);
    double back = 0;
    const auto parsed = std::from_chars(buffer, printed.ptr, back);
    if (parsed.ec == std::errc() && back == value) return candidate;
  }
  return nearest;
}

std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kNull: return "null";
    case TokenKind::kBool: return token.boolean ? "boolean `true`" : "boolean `false`";
    case TokenKind::kNumber:
      switch (token.number.kind) {
        case Number::Kind::kUnsigned: return fmt::format("integer `{}`", token.number.u);
        case Number::Kind::kNegative: return fmt::format("integer `{}`", token.number.i);
        case Number::Kind::kFloat: return fmt::format("floating point `{}`", format_f64(token.number.f).view());
      }
      break;
    case TokenKind::kString: {
      std::string out = "string ";
      // Quoted and escaped as JSON, so control characters cannot break up the message.
      append_json_string(out, token.text);
      return out;
    }
    case TokenKind::kArray: return "sequence";
    case TokenKind::kObject: return "map";
  }
  return "value";
}

std::string invalid_type_message(const Token& token, std::string_view expecting) {
  return fmt::format("invalid type: {}, expected {}", describe(token), expecting);
}

std::string invalid_value_message(const Token& token, std::string_view expecting) {
  return fmt::format("invalid value: {}, expected {}", describe(token), expecting);
}

}  // namespace vmr::json
