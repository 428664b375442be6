#pragma once
// Enumerations. A variant without content is its name as a string, or a
// one-member object whose value is null; a variant with content is a
// one-member object whose key is the name and whose value is the content.
// The names, in declaration order, also make the list of the
// "unknown variant" error.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vmr/json/read_error.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

enum class VariantContent : std::uint8_t { kUnit, kNewtype, kStruct };

class VariantTable {
 public:
  struct Variant {
    std::string_view name;
    VariantContent content = VariantContent::kUnit;
  };

  VariantTable(std::initializer_list<Variant> variants);
  explicit VariantTable(std::vector<Variant> variants);
  // All variants without content.
  static VariantTable units(std::span<const std::string_view> names);

  std::size_t size() const { return variants_.size(); }
  std::string_view name(std::size_t index) const { return variants_[index].name; }
  VariantContent content(std::size_t index) const { return variants_[index].content; }
  // Exact bytes; size() when no variant has the name.
  std::size_t index_of(std::string_view name) const;
  // "unknown variant `x`, expected `A` or `B`" / "... expected one of `A`, `B`, `C`"
  std::string unknown_variant_message(std::string_view name) const;

 private:
  VariantTable() = default;
  std::vector<Variant> variants_;
  std::string expected_list_;
  void build_list();
};

// Reads one variant. `on_unit(index)` gives the value of a variant without
// content; `on_content(index, content_source)` reads the content of the
// others and gives the value. Both return ReadResult<T>.
template <class T, class S, class OnUnit, class OnContent>
ReadResult<T> read_variant(S& src, const VariantTable& table, OnUnit&& on_unit, OnContent&& on_content) {
  auto head = src.variant();
  if (!head) return read_failure(head.error());
  const std::size_t index = table.index_of(head->name);
  if (index == table.size()) return read_failure(src.error(table.unknown_variant_message(head->name)));
  const VariantContent kind = table.content(index);
  ReadResult<T> out = read_failure(std::string());
  if (!head->has_content) {
    if (kind == VariantContent::kNewtype)
      return read_failure(src.error("invalid type: unit variant, expected newtype variant"));
    if (kind == VariantContent::kStruct)
      return read_failure(src.error("invalid type: unit variant, expected struct variant"));
    return on_unit(index);
  }
  auto content = src.content();
  if (!content) return read_failure(content.error());
  if (kind == VariantContent::kUnit) {
    auto t = content->token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kNull) return read_failure(content->invalid_type(*t, "unit"));
    out = on_unit(index);
  } else {
    out = on_content(index, *content);
  }
  if (!out) {
    src.place(out.error());
    return out;
  }
  if (auto st = src.end_variant(*head); !st) return read_failure(st.error());
  return out;
}

// An enumeration whose variants carry nothing, numbered in declaration order.
template <class E, class S>
ReadResult<E> read_unit_variant(S& src, const VariantTable& table) {
  return read_variant<E>(
      src, table, [](std::size_t index) -> ReadResult<E> { return static_cast<E>(index); },
      [](std::size_t, auto&) -> ReadResult<E> { return read_failure(std::string("unreachable")); });
}

// Writes a variant without content as its name.
inline void write_unit_variant(Writer& w, const VariantTable& table, std::size_t index) {
  w.string_value(table.name(index));
}

// Writes a variant with content, {"Name": content}; `content(w)` writes the
// content and gives its status, whose fault path gets the name.
template <class WriteContent>
WriteStatus write_variant_content(Writer& w, std::string_view name, WriteContent&& content) {
  w.begin_object();
  w.key(name);
  if (auto s = content(w); !s) return in_member(std::move(s), name);
  w.end_object();
  return {};
}

}  // namespace vmr::json
