#pragma once
// document.json: the pretty JSON text of a whole document, keys in declaration
// order, absent optional parts left out or written as null as the format
// fixes them, so that the same document always gives the same bytes.
#include <string>

#include "vmr/core/document.hpp"
#include "vmr/core/document_error.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::core {

// A write fault as the model's error: "Serialization error: PATH REASON".
DocumentOpError serialization_error(const json::WriteFault& fault);

// Appends the document's JSON text to `out`. A document that has no faithful
// JSON form (a required number that is NaN or infinite, an enumeration value
// of no variant, a Custom numbering scheme without a base) fails with a
// SerializationError naming the field, and `out` is left as it was.
DocResult<void> write_document_json(std::string& out, const DocumentRoot& document);

// Writes one flow object where the writer stands (an element of a section's
// `flows` array). On failure the writer's buffer holds an unfinished text.
DocResult<void> write_flows_json(json::Writer& writer, const Flow& flow);

}  // namespace vmr::core
