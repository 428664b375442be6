#include "vmr/json/token.hpp"

#include <fmt/format.h>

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
