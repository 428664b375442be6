#pragma once
// The one record reader: the object form (keys in any order, undeclared keys
// skipped, a declared key at most once, required keys checked in declaration
// order at the end) and the array form (fields in declaration order, missing
// trailing fields settled by their rule), from either source.
#include <array>
#include <cstddef>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"

namespace vmr::json {

namespace detail {

template <class Record>
ReadStatus read_field(TextSource& src, const Field<Record>& f, Record& r) {
  return f.read_text(src, r);
}
template <class Record>
ReadStatus read_field(TreeSource& src, const Field<Record>& f, Record& r) {
  return f.read_tree(src, r);
}

template <class Record, class S>
ReadStatus read_object_members(S& src, const RecordDescriptor<Record>& d, Record& r) {
  const auto fields = d.fields();
  std::array<bool, RecordDescriptor<Record>::kMaxFields> seen{};
  for (;;) {
    auto key = src.next_key();
    if (!key) return read_failure(key.error());
    if (!*key) break;
    const std::size_t index = d.field_index(**key);
    if (index == fields.size()) {
      if (auto st = src.skip_member(); !st) return st;
      continue;
    }
    if constexpr (S::kKeysMayRepeat) {
      if (seen[index]) return read_failure(fmt::format("duplicate field `{}`", fields[index].key));
    }
    seen[index] = true;
    auto member = src.member();
    if (!member) return read_failure(member.error());
    if (auto st = read_field(*member, fields[index], r); !st) return st;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (seen[i]) continue;
    if (fields[i].presence == Presence::kRequired) return read_failure(fmt::format("missing field `{}`", fields[i].key));
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!seen[i] && fields[i].set_default) fields[i].set_default(r);
  return {};
}

template <class Record, class S>
ReadStatus read_array_elements(S& src, const RecordDescriptor<Record>& d, Record& r) {
  const auto fields = d.fields();
  bool ended = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!ended) {
      auto more = src.next_element();
      if (!more) return read_failure(more.error());
      ended = !*more;
    }
    if (!ended) {
      auto element = src.element();
      if (auto st = read_field(element, fields[i], r); !st) return st;
      continue;
    }
    // The count is the missing field's position, defaulted fields before it included.
    if (fields[i].presence != Presence::kDefaulted)
      return read_failure(fmt::format("invalid length {}, expected {}", i, d.length_text()));
    if (fields[i].set_default) fields[i].set_default(r);
  }
  return {};
}

}  // namespace detail

template <class Record, class S>
ReadResult<Record> read_record(S& src, const RecordDescriptor<Record>& d) {
  auto t = src.token();
  if (!t) return read_failure(t.error());
  if (t->kind != TokenKind::kObject && t->kind != TokenKind::kArray)
    return read_failure(src.invalid_type(*t, d.expecting()));
  if (auto st = src.begin(); !st) return read_failure(st.error());
  Record record{};
  ReadStatus status;
  if (t->kind == TokenKind::kObject) {
    status = detail::read_object_members(src, d, record);
    src.end_object();
    if (!status) src.place(status.error());
  } else {
    status = close_fixed_array(src, detail::read_array_elements(src, d, record));
  }
  if (!status) return read_failure(status.error());
  return record;
}

// The content of a struct variant: from text in either form, from a tree
// only as an object.
template <class Record, class S>
ReadResult<Record> read_struct_variant(S& src, const RecordDescriptor<Record>& d) {
  if constexpr (!S::kStructVariantArrays) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kObject) return read_failure(src.invalid_type(*t, "struct variant"));
  }
  return read_record(src, d);
}

// Writes the object form, keys in declaration order (in their byte order for
// the answer layout), each by its write rule. A fault names the field's key;
// after it nothing more is written.
template <class Record>
WriteStatus write_record(Writer& w, const RecordDescriptor<Record>& d, const Record& r) {
  w.begin_object();
  if (w.sorts_keys()) {
    const auto fields = d.fields();
    for (const std::size_t i : d.byte_order())
      if (auto s = fields[i].write_member(w, r, fields[i].key); !s) return s;
  } else {
    for (const auto& f : d.fields())
      if (auto s = f.write_member(w, r, f.key); !s) return s;
  }
  w.end_object();
  return {};
}

// A record as a field's reader: RecordOf<T, &descriptor_function>.
template <class T, const RecordDescriptor<T>& (*Descriptor)()>
struct RecordOf {
  using Value = T;
  template <class S>
  static ReadResult<T> read(S& src) {
    return read_record(src, Descriptor());
  }
  static WriteStatus write(Writer& w, const T& v) { return write_record(w, Descriptor(), v); }
};

}  // namespace vmr::json
