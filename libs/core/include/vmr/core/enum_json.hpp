#pragma once
// The enumerations of the document model in JSON. A variant without content
// is its name as a string (or a one-member object whose value is null); a
// variant with content is a one-member object: {"Custom": "Book"}. The names
// come from the model's name tables (enum_names.hpp), in declaration order,
// which is also the order of the list in an "unknown variant" error.
//
// Every enumeration whose variants carry nothing reads with EnumReader<E>,
// the default reader of a field of such a type. The three whose variants
// carry texts or records have readers of their own here; Color and
// NumberingScheme are in color_json.hpp and numbering_json.hpp.
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "vmr/core/apparatus.hpp"
#include "vmr/core/cross_reference.hpp"
#include "vmr/core/enum_names.hpp"
#include "vmr/core/enums.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/variant_reader.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::core {

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::kNames;
};

// The variant table of an enumeration: its names, every variant without
// content unless `content(index)` says otherwise.
json::VariantTable variant_table(std::span<const std::string_view> names,
                                 json::VariantContent (*content)(std::size_t index) = nullptr);

template <NamedEnum E>
struct EnumReader {
  using Value = E;
  static const json::VariantTable& table() {
    static const json::VariantTable t = variant_table(variant_names<E>());
    return t;
  }
  template <class S>
  static json::ReadResult<E> read(S& src) {
    return json::read_unit_variant<E>(src, table());
  }
  static json::WriteStatus write(json::Writer& w, E value) {
    const std::string_view name = variant_name(value);
    if (name.empty()) return json::write_fault("holds no known variant");
    w.string_value(name);
    return {};
  }
};

// Volume ... Clause, and Custom with its text.
struct HeadingLevelReader {
  using Value = HeadingLevel;
  static const json::VariantTable& table();
  static json::ReadResult<HeadingLevel> read(json::TextSource& src);
  static json::ReadResult<HeadingLevel> read(json::TreeSource& src);
  static json::WriteStatus write(json::Writer& w, const HeadingLevel& level);
};

// Static with its text, OutlineLevelTitle with a heading level,
// FirstAndLastMarkerRange with a record of one field, `separator`.
struct HeaderExtractionRuleReader {
  using Value = HeaderExtractionRule;
  static const json::VariantTable& table();
  static json::ReadResult<HeaderExtractionRule> read(json::TextSource& src);
  static json::ReadResult<HeaderExtractionRule> read(json::TreeSource& src);
  static json::WriteStatus write(json::Writer& w, const HeaderExtractionRule& rule);
};

// CustomTemplate with its template text.
struct CrossReferenceKindReader {
  using Value = CrossReferenceKind;
  static const json::VariantTable& table();
  static json::ReadResult<CrossReferenceKind> read(json::TextSource& src);
  static json::ReadResult<CrossReferenceKind> read(json::TreeSource& src);
  static json::WriteStatus write(json::Writer& w, const CrossReferenceKind& kind);
};

}  // namespace vmr::core

template <vmr::core::NamedEnum E>
struct vmr::json::DefaultReader<E> {
  using type = vmr::core::EnumReader<E>;
};
template <>
struct vmr::json::DefaultReader<vmr::core::HeadingLevel> {
  using type = vmr::core::HeadingLevelReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::HeaderExtractionRule> {
  using type = vmr::core::HeaderExtractionRuleReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::CrossReferenceKind> {
  using type = vmr::core::CrossReferenceKindReader;
};
