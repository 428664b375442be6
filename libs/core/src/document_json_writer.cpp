// document.json: the document root written by its record table.
#include "vmr/core/document_json.hpp"

#include "vmr/core/document_root_json.hpp"

namespace vmr::core {

// Joins path and reason with one space, so "sections[0].name" and "is bad" become
// "sections[0].name is bad".
DocumentOpError serialization_error(const json::WriteFault& fault) {
  std::string detail = fault.path;
  detail += ' ';
  detail += fault.reason;
  return DocumentOpError{DocumentOpErrorKind::SerializationError, std::move(detail)};
}

DocResult<void> write_document_json(std::string& out, const DocumentRoot& document) {
  // The writer appends to whatever out already holds, so the length is taken before the writer
  // gets hold of the string.
  const std::size_t original_size = out.size();
  json::Writer writer(out, json::Layout::kPretty);
  if (auto s = DocumentRootReader::write(writer, document); !s) {
    out.resize(original_size);  // the caller keeps what it had
    return std::unexpected(serialization_error(s.error()));
  }
  return {};
}

// Unlike write_document_json, this rolls nothing back: the writer belongs to the caller, and a
// failure can leave part of the flow in its output.
DocResult<void> write_flows_json(json::Writer& writer, const Flow& flow) {
  if (auto s = FlowReader::write(writer, flow); !s)
    return std::unexpected(serialization_error(s.error()));
  return {};
}

}  // namespace vmr::core
