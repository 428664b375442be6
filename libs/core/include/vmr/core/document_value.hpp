#pragma once
// The open document as the value tree handed to the front end: the members
// of document.json, written by the same record tables, so that it carries
// the same keys, variant forms and rules for absent and empty members. As a
// value its objects list their keys in byte order (maps from hash tables
// too), its f32 numbers are the doubles of the same value (a stored 12.3
// prints as 12.300000190734863), and a number that is not finite is null.
#include <nlohmann/json.hpp>

#include "vmr/core/document.hpp"
#include "vmr/core/document_error.hpp"

namespace vmr::core {

// Fails only for a value of no JSON form (an enumeration value of no
// variant, a Custom numbering scheme without a base): SerializationError
// naming the field.
DocResult<nlohmann::json> document_to_value(const DocumentRoot& document);

}  // namespace vmr::core
