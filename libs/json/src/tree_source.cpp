/*
 * Offers a node of a parsed tree through the same tokens, keys and variant heads that the text
 * reader gives. The object walk keeps its place in member_ and started_, so next_key() must be
 * called once per member, with the value read in between.
 */
#include "vmr/json/tree_source.hpp"

#include <fmt/format.h>

namespace vmr::json {

ReadResult<Token> TreeSource::token() const {
  using Kind = nlohmann::json::value_t;
  Token token;
  switch (node_->type()) {
    case Kind::boolean:
      token.kind = TokenKind::kBool;
      token.boolean = node_->get<bool>();
      break;
    case Kind::number_unsigned:
      token.kind = TokenKind::kNumber;
      token.number = Number::unsigned_integer(node_->get<std::uint64_t>());
      break;
    case Kind::number_integer: {
      token.kind = TokenKind::kNumber;
      const auto v = node_->get<std::int64_t>();
      // Built by hand, a tree may hold a non-negative signed integer.
      token.number = v < 0 ? Number::negative_integer(v) : Number::unsigned_integer(static_cast<std::uint64_t>(v));
      break;
    }
    case Kind::number_float:
      token.kind = TokenKind::kNumber;
      token.number = Number::floating(node_->get<double>());
      break;
    case Kind::string:
      token.kind = TokenKind::kString;
      // The text refers to the node's own string, so the node must stay unchanged while the token
      // is in use.
      token.text = node_->get_ref<const std::string&>();
      break;
    case Kind::array: token.kind = TokenKind::kArray; break;
    case Kind::object: token.kind = TokenKind::kObject; break;
    // Binary and discarded values have no JSON counterpart and read as null.
    case Kind::null:
    case Kind::binary:
    case Kind::discarded: token.kind = TokenKind::kNull; break;
  }
  return token;
}

ReadResult<std::optional<std::string_view>> TreeSource::next_key() {
  auto& members = node_->get_ref<nlohmann::json::object_t&>();
  // The step to the next member is put off until the following call, so member_ still points at
  // the entry whose key was just returned. Once at the end, further calls stay there.
  if (!started_) {
    member_ = members.begin();
    started_ = true;
  } else if (member_ != members.end()) {
    ++member_;
  }
  if (member_ == members.end()) return std::optional<std::string_view>{};
  return std::optional<std::string_view>(member_->first);
}

ReadStatus TreeSource::end_fixed_array() const {
  const auto size = node_->get_ref<const nlohmann::json::array_t&>().size();
  // With three elements and two read, index_ is 2 and the message names the full length, 3.
  if (index_ < size) return read_failure(fmt::format("invalid length {}, expected fewer elements in array", size));
  return {};
}

ReadResult<VariantHead> TreeSource::variant() {
  if (node_->is_string()) return VariantHead{node_->get_ref<const std::string&>(), false};
  if (node_->is_object()) {
    auto& members = node_->get_ref<nlohmann::json::object_t&>();
    if (members.size() != 1) return read_failure("invalid value: map, expected map with a single key");
    // Points member_ at the single entry, where the content belonging to the returned name lies.
    member_ = members.begin();
    return VariantHead{member_->first, true};
  }
  // token() succeeds for every node type, so its result is used without a check.
  auto t = token();
  return read_failure(invalid_type(*t, "string or map"));
}

}  // namespace vmr::json
