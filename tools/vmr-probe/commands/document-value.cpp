// vmr-probe document-value < DOCUMENT: the value tree of the open document
// as the front end is handed it, printed by the compact writer.
#include <iostream>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/core/document_value.hpp"
#include "vmr/json/tree_writer.hpp"

namespace {

int run_document_value(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error(
        "document-value reads its document on stdin and takes no arguments");
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const auto value = vmr::core::document_to_value(*document);
  if (!value) return vmr::probe::service_error(value.error().display());
  std::cout << vmr::json::compact_text(*value) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("document-value", "< DOCUMENT", run_document_value);
