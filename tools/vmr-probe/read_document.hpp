#pragma once
// The document on stdin for the subcommands that take one: read as
// document.json text by the package text reader of the root, its
// reading error (with line and column) printed as a service error.
#include <optional>
#include <string>

#include "probe.hpp"
#include "vmr/core/document_root_read.hpp"
#include "vmr/core/parallel_list_reader.hpp"
#include "vmr/json/write_status.hpp"

namespace vmr::probe {

// The document, or none after printing the error (the exit code is 1).
inline std::optional<core::DocumentRoot> read_document_on_stdin() {
  const core::ParallelReadingStart workers;  // they come up while the bytes are read
  auto document = core::parse_document_root(read_stdin_text().text());
  if (!document) {
    service_error(document.error().display());
    return std::nullopt;
  }
  return std::move(*document);
}

inline int write_fault_error(const json::WriteFault& fault) {
  return service_error(fault.path + " " + std::string(fault.reason));
}

}  // namespace vmr::probe
