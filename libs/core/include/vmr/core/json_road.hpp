#pragma once
// The core road of the JSON reading engine: the same readers as the package
// road, with the reading error wrapped as the document model's
// serialization error ("Serialization error: missing field `id` at line 1
// column 2").
#include <string_view>
#include <utility>

#include "vmr/core/document_error.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/road.hpp"

namespace vmr::core {

DocumentOpError serialization_error(const json::JsonReadError& error);

template <class Reader>
DocResult<typename Reader::Value> read_document_text(std::string_view text) {
  auto value = json::read_text<Reader>(text);
  if (!value) return std::unexpected(serialization_error(value.error()));
  return std::move(*value);
}

}  // namespace vmr::core
