#include "vmr/json/value_tree.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// What a walk over the text makes: the tree, or (when checking) nothing
// but the keys of the objects open along the way, to tell whether one of
// them repeats a key.
struct Built {
  using Node = nlohmann::json;
  RepeatedKeys repeated;
};
struct Checked {
  struct Node {};
  std::vector<std::string> keys;  // of every object open, innermost last
  bool repeats = false;
};

// One walk for building and for checking, so that both make the same checks
// in the same order and fail with the same errors. Recursion here is bounded
// by the nesting budget (127 open containers).
template <class Make>
ReadResult<typename Make::Node> walk_value(TextCursor& cursor, Make& make) {
  constexpr bool kBuild = std::is_same_v<Make, Built>;
  using Node = typename Make::Node;
  auto token = cursor.scalar();
  if (!token) return read_failure(token.error());
  switch (token->kind) {
    case TokenKind::kNull:
    case TokenKind::kBool:
    case TokenKind::kNumber:
      if constexpr (kBuild) {
        if (token->kind == TokenKind::kNull) return nlohmann::json(nullptr);
        if (token->kind == TokenKind::kBool) return nlohmann::json(token->boolean);
        return number_value(token->number);
      }
      return Node{};
    case TokenKind::kString:
      if (auto st = cursor.take_tree_bytes(kStringBytes + text_bytes(token->text.size())); !st)
        return read_failure(st.error());
      if constexpr (kBuild) return nlohmann::json(std::string(token->text));
      return Node{};
    case TokenKind::kArray: {
      if (auto st = cursor.take_tree_bytes(kArrayBytes); !st) return read_failure(st.error());
      if (auto st = cursor.open(); !st) return read_failure(st.error());
      Node array;
      if constexpr (kBuild) array = nlohmann::json::array();
      bool first = true;
      for (;;) {
        auto more = cursor.next_element(first);
        if (!more) return read_failure(more.error());
        if (!*more) break;
        if (auto st = cursor.take_tree_bytes(kElementBytes); !st) return read_failure(st.error());
        auto element = walk_value(cursor, make);
        if (!element) return element;
        if constexpr (kBuild) array.template get_ref<nlohmann::json::array_t&>().push_back(std::move(*element));
      }
      cursor.bump();
      cursor.close();
      return array;
    }
    case TokenKind::kObject: {
      if (auto st = cursor.take_tree_bytes(kObjectBytes); !st) return read_failure(st.error());
      if (auto st = cursor.open(); !st) return read_failure(st.error());
      Node object;
      if constexpr (kBuild) object = nlohmann::json::object();
      std::size_t own_keys = 0;
      if constexpr (!kBuild) own_keys = make.keys.size();
      bool first = true;
      for (;;) {
        auto key = cursor.next_key(first);
        if (!key) return read_failure(key.error());
        if (!*key) break;
        std::string name(**key);
        if constexpr (kBuild) {
          if (make.repeated == RepeatedKeys::kRefuse &&
              object.template get_ref<nlohmann::json::object_t&>().contains(name))
            return read_failure(cursor.error_here("duplicate field `" + name + "`"));
        }
        if (auto st = cursor.colon(); !st) return read_failure(st.error());
        if (auto st = cursor.take_tree_bytes(kMemberBytes + text_bytes(name.size())); !st)
          return read_failure(st.error());
        if constexpr (!kBuild) make.keys.push_back(name);
        auto member = walk_value(cursor, make);
        if (!member) return member;
        if constexpr (kBuild)
          object.template get_ref<nlohmann::json::object_t&>().insert_or_assign(std::move(name), std::move(*member));
      }
      if constexpr (!kBuild) {
        // Sorted rather than searched key by key: an object of many keys
        // costs no more than its size says.
        const auto own = make.keys.begin() + static_cast<std::ptrdiff_t>(own_keys);
        std::sort(own, make.keys.end());
        make.repeats = make.repeats || std::adjacent_find(own, make.keys.end()) != make.keys.end();
        make.keys.erase(own, make.keys.end());
      }
      cursor.bump();
      cursor.close();
      return object;
    }
  }
  return Node{};
}

}  // namespace

ReadResult<nlohmann::json> read_value_tree(TextCursor& cursor, RepeatedKeys repeated) {
  Built make{repeated};
  return walk_value(cursor, make);
}

ReadResult<bool> check_value_tree(TextCursor& cursor) {
  Checked make;
  if (auto walked = walk_value(cursor, make); !walked) return read_failure(walked.error());
  return make.repeats;
}

ReadResult<nlohmann::json> parse_value_tree(std::string_view text, RepeatedKeys repeated) {
  TextCursor cursor(text);
  auto value = read_value_tree(cursor, repeated);
  if (!value) return value;
  if (auto st = cursor.finish(); !st) return read_failure(st.error());
  return value;
}

}  // namespace vmr::json
