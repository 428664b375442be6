#pragma once
// Numbering schemes in JSON: Arabic, RomanLower and RomanUpper by name; the
// five Hebrew schemes as a one-member object holding their gematria style,
// {"TorahOt": "PlainLetters"}; Custom as a one-member object holding the
// record prefix, base, suffix, where base is again a whole scheme.
#include "vmr/core/numbering.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/variant_reader.hpp"

namespace vmr::core {

// The record of Custom, read into and written from the scheme itself.
const json::RecordDescriptor<NumberingScheme>& custom_numbering_descriptor();

struct NumberingSchemeReader {
  using Value = NumberingScheme;
  static const json::VariantTable& table();
  static json::ReadResult<NumberingScheme> read(json::TextSource& src);
  static json::ReadResult<NumberingScheme> read(json::TreeSource& src);
  static json::WriteStatus write(json::Writer& w, const NumberingScheme& scheme);
};

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::NumberingScheme> {
  using type = vmr::core::NumberingSchemeReader;
};
