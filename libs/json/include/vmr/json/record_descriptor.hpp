#pragma once
// One table per record: its fields in declaration order, each with its key,
// the member it fills, its reader, its rule when absent and its rule when
// written. The one generic reader (record_reader.hpp) reads the object and
// the array form of the record from text or from a tree by this table; the
// field-name lookup, the key order of the writer and the writer itself
// (write_record) run over it too. There is no second list of the keys.
//
// Declaring a record's table, beside the type in the model's library, one
// file per record family (here styles_json.hpp and styles_json.cpp):
//
//   // styles_json.hpp: the table, the record's reader, and that reader as
//   // the default of every field of the record's type.
//   const json::RecordDescriptor<DropCapConfig>& drop_cap_descriptor();
//   using DropCapReader = json::RecordOf<DropCapConfig, &drop_cap_descriptor>;
//   ...
//   template <>
//   struct vmr::json::DefaultReader<vmr::core::DropCapConfig> {
//     using type = vmr::core::DropCapReader;
//   };
//
//   // styles_json.cpp
//   const json::RecordDescriptor<DropCapConfig>& drop_cap_descriptor() {
//     using R = DropCapConfig;
//     static const json::RecordDescriptor<R> d("struct DropCapConfig", {
//         required<&R::enabled>("enabled"),
//         defaulted<&R::lines>("lines"),  // absent: R{}.lines, 3
//         defaulted<&R::font_family>("font_family").omit_when_absent(),
//         defaulted<&R::font_weight, json::U16>("font_weight"),  // reader named
//         defaulted<&R::margin_pt>("margin_pt", [](R& r) { r.margin_pt = 6; }),
//     });
//     return d;
//   }
//
// Reading it on the three roads, and writing it:
//
//   // core road: DocResult, "Serialization error: ... at line L column C"
//   auto a = core::read_document_text<DropCapReader>(text);
//   // package road from text: JsonReadError with its position
//   auto b = json::read_text<DropCapReader>(text);
//   // package road from a value tree (consumed): no positions
//   auto c = json::read_tree<DropCapReader>(tree);
//   // keys in table order, each by its write rule; a fault names its path
//   json::WriteStatus s = DropCapReader::write(writer, cap);
//
// A field's reader is default_reader_t of the member type
// (default_readers.hpp) unless the table names one. A std::size_t field
// reads as usize; a field the format calls u64 names json::U64. A
// defaulted field without a setter keeps what Record{} holds. Write rules:
// always (the default; an absent optional value is null),
// .omit_when_absent(), .omit_when_empty(), .null_when_absent(),
// .omit_when_default() (a number or boolean equal to Record{}'s). A table
// holds at most kMaxFields fields (checked when compiled); a key given
// twice or a write rule the member type cannot have stops the program
// when the table is first built.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

// The rule of a field whose key is absent or whose array element is missing.
enum class Presence : std::uint8_t {
  kRequired,   // object: "missing field"; array: "invalid length"
  kOptional,   // object: none; array: the element must be there (null for none)
  kDefaulted,  // object and array: the value Record{} holds, or what the setter stores
};

// When a field is written.
enum class WriteRule : std::uint8_t {
  kAlways,           // an absent optional value as null
  kOmitWhenAbsent,   // an optional value: left out when none
  kOmitWhenEmpty,    // a list, set or map: left out when empty
  kNullWhenAbsent,   // an optional value: null when none (kAlways, said outright)
  kOmitWhenDefault,  // a number or a boolean: left out when it holds Record{}'s value
};

template <class Record>
struct Field {
  std::string_view key;
  Presence presence = Presence::kRequired;
  WriteRule write_rule = WriteRule::kAlways;
  ReadStatus (*read_text)(TextSource&, Record&) = nullptr;
  ReadStatus (*read_tree)(TreeSource&, Record&) = nullptr;
  // Fills the member when its key is absent; none keeps Record{}'s value.
  void (*set_default)(Record&) = nullptr;
  // The member's value.
  WriteStatus (*write)(Writer&, const Record&) = nullptr;
  // The member with its key, by the write rule: one call per field, nothing
  // written when the rule leaves it out, the key put on the fault's path.
  WriteStatus (*write_member)(Writer&, const Record&, std::string_view key) = nullptr;
  // The members for the rules that leave a field out; none where the member
  // type has no absent or empty value.
  WriteStatus (*write_unless_absent)(Writer&, const Record&, std::string_view key) = nullptr;
  WriteStatus (*write_unless_empty)(Writer&, const Record&, std::string_view key) = nullptr;
  WriteStatus (*write_unless_default)(Writer&, const Record&, std::string_view key) = nullptr;

  Field omit_when_absent() const {
    return with_rule(WriteRule::kOmitWhenAbsent, write_unless_absent);
  }
  Field omit_when_empty() const { return with_rule(WriteRule::kOmitWhenEmpty, write_unless_empty); }
  Field omit_when_default() const {
    return with_rule(WriteRule::kOmitWhenDefault, write_unless_default);
  }
  // The same bytes as kAlways; the table says outright that null is meant.
  Field null_when_absent() const {
    return with_rule(WriteRule::kNullWhenAbsent, write_unless_absent ? write_member : nullptr);
  }

 private:
  Field with_rule(WriteRule rule,
                  WriteStatus (*member)(Writer&, const Record&, std::string_view)) const {
    Field f = *this;
    f.write_rule = rule;
    f.write_member = member;  // none: the descriptor refuses the table
    return f;
  }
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

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <auto Member, class Reader, class S>
ReadStatus read_member(S& src, ClassOf<Member>& record) {
  auto v = Reader::read(src);
  if (!v) return read_failure(v.error());
  record.*Member = std::move(*v);
  return {};
}

template <auto Member, class Reader>
WriteStatus write_member(Writer& w, const ClassOf<Member>& r, std::string_view key) {
  w.plain_key(key);
  if (auto s = Reader::write(w, r.*Member); !s) return in_member(std::move(s), key);
  return {};
}

template <auto Member, class Reader>
Field<ClassOf<Member>> make_field(std::string_view key, Presence presence) {
  using R = ClassOf<Member>;
  using T = TypeOf<Member>;
  static_assert(std::is_same_v<typename Reader::Value, T>,
                "the reader reads another type than the member's");
  Field<R> f;
  f.key = key;
  f.presence = presence;
  f.read_text = [](TextSource& s, R& r) { return read_member<Member, Reader>(s, r); };
  f.read_tree = [](TreeSource& s, R& r) { return read_member<Member, Reader>(s, r); };
  if (presence == Presence::kOptional) f.set_default = [](R& r) { r.*Member = T{}; };
  f.write = [](Writer& w, const R& r) { return Reader::write(w, r.*Member); };
  f.write_member = write_member<Member, Reader>;
  if constexpr (kIsOptional<T>) {
    f.write_unless_absent = [](Writer& w, const R& r, std::string_view k) -> WriteStatus {
      if (!(r.*Member).has_value()) return {};
      return write_member<Member, Reader>(w, r, k);
    };
  } else if constexpr (requires(const T& v) { v.empty(); }) {
    f.write_unless_empty = [](Writer& w, const R& r, std::string_view k) -> WriteStatus {
      if ((r.*Member).empty()) return {};
      return write_member<Member, Reader>(w, r, k);
    };
  } else if constexpr (std::is_arithmetic_v<T> && std::is_default_constructible_v<R>) {
    f.write_unless_default = [](Writer& w, const R& r, std::string_view k) -> WriteStatus {
      static const R blank{};
      if (r.*Member == blank.*Member) return {};
      return write_member<Member, Reader>(w, r, k);
    };
  }
  return f;
}

// A table that breaks its own rules cannot be read by; it stops the program
// when first built, in every build type.
[[noreturn]] void record_table_fault(std::string_view expecting, std::string_view key,
                                     std::string_view fault);

// Keys of record tables are written without escaping (Writer::plain_key).
bool is_plain_key(std::string_view key);

}  // namespace detail

template <auto Member, class Reader = default_reader_t<detail::TypeOf<Member>>>
Field<detail::ClassOf<Member>> required(std::string_view key) {
  return detail::make_field<Member, Reader>(key, Presence::kRequired);
}

// Absent from an object gives none; in the array form the element must be given.
template <auto Member, class Reader = default_reader_t<detail::TypeOf<Member>>>
Field<detail::ClassOf<Member>> optional(std::string_view key) {
  static_assert(detail::kIsOptional<detail::TypeOf<Member>>,
                "an optional field holds a std::optional");
  return detail::make_field<Member, Reader>(key, Presence::kOptional);
}

// Absent, or left off the end of the array form, keeps the value that
// Record{} holds (the model's own default), or stores what `set` stores.
template <auto Member, class Reader = default_reader_t<detail::TypeOf<Member>>>
Field<detail::ClassOf<Member>> defaulted(std::string_view key,
                                         void (*set)(detail::ClassOf<Member>&) = nullptr) {
  auto f = detail::make_field<Member, Reader>(key, Presence::kDefaulted);
  f.set_default = set;
  return f;
}

template <class Record>
class RecordDescriptor {
 public:
  static constexpr std::size_t kMaxFields = 64;

  // `expecting` is "struct X" or "struct variant E::V"; the length text is
  // derived from it. The fields are given as a braced list.
  template <std::size_t N>
  RecordDescriptor(std::string expecting, const Field<Record> (&fields)[N])
      : expecting_(std::move(expecting)), fields_(fields, fields + N) {
    static_assert(N <= kMaxFields, "a record table holds at most kMaxFields fields");
    length_text_ = fmt::format("{} with {} {}", expecting_, N, N == 1 ? "element" : "elements");
    keys_.reserve(N);
    for (const auto& f : fields_) {
      if (field_index(f.key) != keys_.size())
        detail::record_table_fault(expecting_, f.key, "is declared twice");
      if (!detail::is_plain_key(f.key))
        detail::record_table_fault(expecting_, f.key, "needs escapes in JSON");
      if (!f.write_member) {
        detail::record_table_fault(expecting_, f.key,
                                   f.write_rule == WriteRule::kOmitWhenEmpty
                                       ? "is no list, set or map, so it is never empty"
                                   : f.write_rule == WriteRule::kOmitWhenDefault
                                       ? "is no number or boolean"
                                       : "is not optional, so it is never absent");
      }
      keys_.push_back(f.key);
    }
    byte_order_.resize(N);
    for (std::size_t i = 0; i < N; ++i) byte_order_[i] = i;
    std::sort(byte_order_.begin(), byte_order_.end(),
              [this](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
  }

  std::string_view expecting() const { return expecting_; }
  std::string_view length_text() const { return length_text_; }
  std::span<const Field<Record>> fields() const { return fields_; }
  // The keys in declaration order: the array form's order and the writer's.
  std::span<const std::string_view> keys() const { return keys_; }
  // The field indices in the byte order of their keys: the order of the
  // answer layout (writer.hpp).
  std::span<const std::size_t> byte_order() const { return byte_order_; }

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
  std::vector<std::size_t> byte_order_;
};

}  // namespace vmr::json
