#include "vmr/json/value_tree.hpp"

#include <string>
#include <utility>

namespace vmr::json {
namespace {

nlohmann::json number_value(const Number& number) {
  switch (number.kind) {
    case Number::Kind::kUnsigned: return nlohmann::json(number.u);
    case Number::Kind::kNegative: return nlohmann::json(number.i);
    case Number::Kind::kFloat: break;
  }
  return nlohmann::json(number.f);
}

}  // namespace

// Recursion here is bounded by the nesting budget (127 open containers).
ReadResult<nlohmann::json> read_value_tree(TextCursor& cursor, RepeatedKeys repeated) {
  auto token = cursor.scalar();
  if (!token) return read_failure(token.error());
  switch (token->kind) {
    case TokenKind::kNull: return nlohmann::json(nullptr);
    case TokenKind::kBool: return nlohmann::json(token->boolean);
    case TokenKind::kNumber: return number_value(token->number);
    case TokenKind::kString: return nlohmann::json(std::string(token->text));
    case TokenKind::kArray: {
      if (auto st = cursor.open(); !st) return read_failure(st.error());
      nlohmann::json array = nlohmann::json::array();
      auto& elements = array.get_ref<nlohmann::json::array_t&>();
      bool first = true;
      for (;;) {
        auto more = cursor.next_element(first);
        if (!more) return read_failure(more.error());
        if (!*more) break;
        auto element = read_value_tree(cursor, repeated);
        if (!element) return element;
        elements.push_back(std::move(*element));
      }
      cursor.bump();
      cursor.close();
      return array;
    }
    case TokenKind::kObject: {
      if (auto st = cursor.open(); !st) return read_failure(st.error());
      nlohmann::json object = nlohmann::json::object();
      auto& members = object.get_ref<nlohmann::json::object_t&>();
      bool first = true;
      for (;;) {
        auto key = cursor.next_key(first);
        if (!key) return read_failure(key.error());
        if (!*key) break;
        std::string name(**key);
        if (repeated == RepeatedKeys::kRefuse && members.contains(name))
          return read_failure(cursor.error_here("duplicate field `" + name + "`"));
        if (auto st = cursor.colon(); !st) return read_failure(st.error());
        auto member = read_value_tree(cursor, repeated);
        if (!member) return member;
        members.insert_or_assign(std::move(name), std::move(*member));
      }
      cursor.bump();
      cursor.close();
      return object;
    }
  }
  return nlohmann::json();
}

ReadResult<nlohmann::json> parse_value_tree(std::string_view text, RepeatedKeys repeated) {
  TextCursor cursor(text);
  auto value = read_value_tree(cursor, repeated);
  if (!value) return value;
  if (auto st = cursor.finish(); !st) return read_failure(st.error());
  return value;
}

}  // namespace vmr::json
