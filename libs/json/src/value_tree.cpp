#include "vmr/json/value_tree.hpp"

#include <cstddef>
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

// What the tree's nodes take of the heap (libstdc++ on 64 bits, with the
// allocator's own 16 bytes a block): a value is 16 bytes inside its parent;
// strings, arrays and objects keep their container in a block of its own.
constexpr std::size_t kBlockOverhead = 16;
constexpr std::size_t kValueBytes = sizeof(nlohmann::json);
constexpr std::size_t kStringBytes = sizeof(std::string) + kBlockOverhead;
constexpr std::size_t kArrayBytes = sizeof(nlohmann::json::array_t) + kBlockOverhead;
// An element's slot, twice over for the vector's growth.
constexpr std::size_t kElementBytes = 2 * kValueBytes;
constexpr std::size_t kObjectBytes = sizeof(nlohmann::json::object_t) + kBlockOverhead;
// A member's tree node: its links and colour, its key and its value.
constexpr std::size_t kMemberBytes =
    32 + sizeof(std::string) + kValueBytes + kBlockOverhead;

// The heap block of a string's characters, when they do not fit in place.
std::size_t text_bytes(std::size_t length) {
  if (length < 16) return 0;
  return (length + 1 + 15) / 16 * 16 + kBlockOverhead;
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
    case TokenKind::kString:
      if (auto st = cursor.take_tree_bytes(kStringBytes + text_bytes(token->text.size())); !st)
        return read_failure(st.error());
      return nlohmann::json(std::string(token->text));
    case TokenKind::kArray: {
      if (auto st = cursor.take_tree_bytes(kArrayBytes); !st) return read_failure(st.error());
      if (auto st = cursor.open(); !st) return read_failure(st.error());
      nlohmann::json array = nlohmann::json::array();
      auto& elements = array.get_ref<nlohmann::json::array_t&>();
      bool first = true;
      for (;;) {
        auto more = cursor.next_element(first);
        if (!more) return read_failure(more.error());
        if (!*more) break;
        if (auto st = cursor.take_tree_bytes(kElementBytes); !st) return read_failure(st.error());
        auto element = read_value_tree(cursor, repeated);
        if (!element) return element;
        elements.push_back(std::move(*element));
      }
      cursor.bump();
      cursor.close();
      return array;
    }
    case TokenKind::kObject: {
      if (auto st = cursor.take_tree_bytes(kObjectBytes); !st) return read_failure(st.error());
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
        if (auto st = cursor.take_tree_bytes(kMemberBytes + text_bytes(name.size())); !st)
          return read_failure(st.error());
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
