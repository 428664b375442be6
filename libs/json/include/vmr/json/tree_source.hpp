#pragma once
// The value-tree side of the one reading algorithm: a handle on one node of
// a tree built by our reader. Strings are moved out of the tree, which the
// reader consumes.
//
// Tree policy:
// - object members are met in ascending byte order of their keys, each key
//   once (the tree kept the last of repeated keys), so no duplicate arises;
// - surplus elements of a fixed array are "invalid length N, expected fewer
//   elements in array";
// - an enumeration is a string or an object of exactly one member, else
//   "invalid type: ..., expected string or map" or "invalid value: map,
//   expected map with a single key";
// - a struct variant's content must be an object ("expected struct variant");
// - errors carry no position.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/json/map_key.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/token.hpp"

namespace vmr::json {

class TreeSource {
 public:
  static constexpr bool kKeysMayRepeat = false;
  static constexpr bool kStructVariantArrays = false;

  explicit TreeSource(nlohmann::json& node) : node_(&node) {}
  nlohmann::json& node() const { return *node_; }

  ReadResult<Token> token() const;
  ReadResult<bool> null() const { return node_->is_null(); }
  std::string take_string(const Token&) const { return std::move(node_->get_ref<std::string&>()); }

  JsonReadError error(std::string message) const { return JsonReadError{std::move(message), 0, 0}; }
  JsonReadError invalid_type(const Token& token, std::string_view expecting) const {
    return error(invalid_type_message(token, expecting));
  }
  JsonReadError invalid_value(const Token& token, std::string_view expecting) const {
    return error(invalid_value_message(token, expecting));
  }
  void place(JsonReadError&) const {}

  ReadStatus begin() {
    index_ = 0;
    started_ = false;
    return {};
  }
  ReadResult<std::optional<std::string_view>> next_key();
  MapKey map_key(std::string_view text) const { return MapKey{text, text, nullptr, 0}; }
  ReadStatus skip_member() { return {}; }
  ReadResult<TreeSource> member() { return TreeSource(member_->second); }
  ReadResult<bool> next_element() { return index_ < node_->get_ref<nlohmann::json::array_t&>().size(); }
  TreeSource element() { return TreeSource(node_->get_ref<nlohmann::json::array_t&>()[index_++]); }
  void end_array() {}
  void end_object() {}
  ReadStatus end_fixed_array() const;

  ReadResult<VariantHead> variant();
  ReadResult<TreeSource> content() { return TreeSource(member_->second); }
  ReadStatus end_variant(const VariantHead&) { return {}; }

 private:
  nlohmann::json* node_;
  nlohmann::json::object_t::iterator member_{};
  std::size_t index_ = 0;
  bool started_ = false;
};

}  // namespace vmr::json
