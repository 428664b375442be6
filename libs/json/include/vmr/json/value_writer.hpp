#pragma once
// Writes a free JSON value (such as a document's settings) with the one
// writer: object members in ascending byte order of their keys, integers in
// decimal, floats by the 64-bit number rule, non-finite floats as null.
#include <nlohmann/json.hpp>

#include "vmr/json/writer.hpp"

namespace vmr::json {

void write_json_value(Writer& writer, const nlohmann::json& value);

}  // namespace vmr::json
