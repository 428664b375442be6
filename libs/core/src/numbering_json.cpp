/*
 * Reads and writes a NumberingScheme as a JSON variant whose content depends on its kind: a struct
 * for Custom, a gematria style for the Hebrew kinds and nothing for the rest. The table tells the
 * reader which shape to expect at each index, and the index is cast straight to a Kind. A Custom
 * scheme holds another scheme as its base, so the base reader calls back into
 * NumberingSchemeReader, and schemes can nest.
 */
#include "vmr/core/numbering_json.hpp"

#include <utility>

#include "vmr/core/enum_json.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {
namespace {

using Kind = NumberingScheme::Kind;

// The base of a Custom scheme, in an allocation of its own.
struct BaseSchemeReader {
  using Value = HeapValue<NumberingScheme>;
  template <class S>
  static json::ReadResult<Value> read(S& src) {
    auto scheme = NumberingSchemeReader::read(src);
    if (!scheme) return json::read_failure(scheme.error());
    return Value(std::move(*scheme));
  }
  static json::WriteStatus write(json::Writer& w, const Value& base) {
    return NumberingSchemeReader::write(w, *base);
  }
};

template <class S>
json::ReadResult<NumberingScheme> read_scheme(S& src) {
  // The first callback builds the kinds without content, the second those with it.
  return json::read_variant<NumberingScheme>(
      src, NumberingSchemeReader::table(),
      [](std::size_t i) -> json::ReadResult<NumberingScheme> {
        NumberingScheme s;
        s.kind = static_cast<Kind>(i);
        return s;
      },
      [](std::size_t i, auto& content) -> json::ReadResult<NumberingScheme> {
        const auto kind = static_cast<Kind>(i);
        if (kind == Kind::Custom) {
          auto s = json::read_struct_variant(content, custom_numbering_descriptor());
          if (!s) return json::read_failure(s.error());
          // The descriptor fills only prefix, base and suffix, so the kind has to be set by hand.
          s->kind = Kind::Custom;
          return s;
        }
        // By the table, content that is not Custom belongs to a Hebrew kind, so it is read as a
        // gematria style.
        auto style = EnumReader<GematriaStyle>::read(content);
        if (!style) return json::read_failure(style.error());
        return NumberingScheme::hebrew(kind, *style);
      });
}

}  // namespace

const json::RecordDescriptor<NumberingScheme>& custom_numbering_descriptor() {
  static const json::RecordDescriptor<NumberingScheme> d(
      "struct variant NumberingScheme::Custom",
      {
          json::required<&NumberingScheme::prefix>("prefix"),
          json::required<&NumberingScheme::base, BaseSchemeReader>("base"),
          json::required<&NumberingScheme::suffix>("suffix"),
      });
  return d;
}

const json::VariantTable& NumberingSchemeReader::table() {
  // Relies on the names being listed in the order of the enumerators' values.
  static const json::VariantTable t = variant_table(variant_names<Kind>(), [](std::size_t i) {
    const auto kind = static_cast<Kind>(i);
    if (kind == Kind::Custom) return json::VariantContent::kStruct;
    return NumberingScheme::is_hebrew(kind) ? json::VariantContent::kNewtype
                                            : json::VariantContent::kUnit;
  });
  return t;
}

json::ReadResult<NumberingScheme> NumberingSchemeReader::read(json::TextSource& src) {
  return read_scheme(src);
}
json::ReadResult<NumberingScheme> NumberingSchemeReader::read(json::TreeSource& src) {
  return read_scheme(src);
}

json::WriteStatus NumberingSchemeReader::write(json::Writer& w, const NumberingScheme& scheme) {
  if (NumberingScheme::is_hebrew(scheme.kind)) {
    // A style without a name is caught before the variant is begun.
    if (variant_name(scheme.gematria_style).empty())
      return json::write_fault("holds no known variant");
    return json::write_variant_content(w, variant_name(scheme.kind), [&](json::Writer& c) {
      return EnumReader<GematriaStyle>::write(c, scheme.gematria_style);
    });
  }
  if (scheme.kind == Kind::Custom) {
    // BaseSchemeReader::write dereferences the base, so a null one has to be stopped here; nested
    // schemes pass through the same check.
    if (!scheme.base) return json::write_fault("is a Custom numbering scheme without a base");
    return json::write_variant_content(w, "Custom", [&](json::Writer& c) {
      return json::write_record(c, custom_numbering_descriptor(), scheme);
    });
  }
  return EnumReader<Kind>::write(w, scheme.kind);
}

}  // namespace vmr::core
