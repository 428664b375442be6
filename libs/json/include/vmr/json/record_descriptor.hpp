#pragma once
// One table per record: its fields in declaration order, each with its key,
// the member it fills, its reader and its rule when absent. The one generic
// reader (record_reader.hpp) reads the object and the array form of the
// record from text or from a tree by this table; the field-name lookup and
// the writer's key order come from it too.
//
//   const RecordDescriptor<TextAnchor>& text_anchor_descriptor() {
//     static const RecordDescriptor<TextAnchor> d("struct TextAnchor", {
//         required<&TextAnchor::node_id, UlidReader>("node_id"),
//         required<&TextAnchor::offset_key>("offset_key"),
//         required<&TextAnchor::bias, AnchorBiasReader>("bias")});
//     return d;
//   }
#include <cassert>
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
#include "vmr/json/scalar_readers.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

// The rule of a field whose key is absent or whose array element is missing.
enum class Presence : std::uint8_t {
  kRequired,   // object: "missing field"; array: "invalid length"
  kOptional,   // object: none; array: the element must be there (null for none)
  kDefaulted,  // object and array: the default (none for an optional value)
};

template <class Record>
struct Field {
  std::string_view key;
  Presence presence = Presence::kRequired;
  ReadStatus (*read_text)(TextSource&, Record&) = nullptr;
  ReadStatus (*read_tree)(TreeSource&, Record&) = nullptr;
  // Fills the member when its key is absent (kOptional, kDefaulted).
  void (*set_default)(Record&) = nullptr;
  void (*write)(Writer&, const Record&) = nullptr;
};

namespace detail {

template <class>
struct MemberPointer;
template <class C, class T>
struct MemberPointer<T C::*> {
  using Class = C;
  using Type = T;
};

template <auto Member>
using ClassOf = typename MemberPointer<decltype(Member)>::Class;
template <auto Member>
using TypeOf = typename MemberPointer<decltype(Member)>::Type;

template <auto Member, class Reader, class S>
ReadStatus read_member(S& src, ClassOf<Member>& record) {
  auto v = Reader::read(src);
  if (!v) return read_failure(v.error());
  record.*Member = std::move(*v);
  return {};
}

template <auto Member, class Reader>
Field<ClassOf<Member>> make_field(std::string_view key, Presence presence) {
  using R = ClassOf<Member>;
  Field<R> f;
  f.key = key;
  f.presence = presence;
  f.read_text = [](TextSource& s, R& r) { return read_member<Member, Reader>(s, r); };
  f.read_tree = [](TreeSource& s, R& r) { return read_member<Member, Reader>(s, r); };
  f.set_default = [](R& r) { r.*Member = TypeOf<Member>{}; };
  f.write = [](Writer& w, const R& r) { Reader::write(w, r.*Member); };
  return f;
}

}  // namespace detail

template <auto Member, class Reader = default_reader_t<detail::TypeOf<Member>>>
Field<detail::ClassOf<Member>> required(std::string_view key) {
  return detail::make_field<Member, Reader>(key, Presence::kRequired);
}

// Absent from an object gives none; in the array form the element must be given.
template <auto Member, class Reader = default_reader_t<detail::TypeOf<Member>>>
Field<detail::ClassOf<Member>> optional(std::string_view key) {
  return detail::make_field<Member, Reader>(key, Presence::kOptional);
}

// Absent, or left off the end of the array form, gives the value-initialised
// member (none, empty, false, 0) or what `set` stores.
template <auto Member, class Reader = default_reader_t<detail::TypeOf<Member>>>
Field<detail::ClassOf<Member>> defaulted(std::string_view key,
                                         void (*set)(detail::ClassOf<Member>&) = nullptr) {
  auto f = detail::make_field<Member, Reader>(key, Presence::kDefaulted);
  if (set) f.set_default = set;
  return f;
}

template <class Record>
class RecordDescriptor {
 public:
  static constexpr std::size_t kMaxFields = 64;

  // `expecting` is "struct X" or "struct variant E::V"; the length text is
  // derived from it.
  RecordDescriptor(std::string expecting, std::initializer_list<Field<Record>> fields)
      : expecting_(std::move(expecting)), fields_(fields) {
    assert(fields_.size() <= kMaxFields);
    length_text_ = fmt::format("{} with {} {}", expecting_, fields_.size(), fields_.size() == 1 ? "element" : "elements");
    keys_.reserve(fields_.size());
    for (const auto& f : fields_) keys_.push_back(f.key);
  }

  std::string_view expecting() const { return expecting_; }
  std::string_view length_text() const { return length_text_; }
  std::span<const Field<Record>> fields() const { return fields_; }
  // The keys in declaration order: the array form's order and the writer's.
  std::span<const std::string_view> keys() const { return keys_; }

  // Exact, case-sensitive bytes; fields().size() for a key that names no field.
  std::size_t field_index(std::string_view key) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i].size() == key.size() && keys_[i] == key) return i;
    return keys_.size();
  }

 private:
  std::string expecting_;
  std::string length_text_;
  std::vector<Field<Record>> fields_;
  std::vector<std::string_view> keys_;
};

}  // namespace vmr::json
