#pragma once
// What layout reads of a document's own settings (`metadata.document_settings`),
// read in one place through one table of keys: the page's size and margins,
// each by its own chain of millimetre and point keys, and whether sections
// start on an odd page.
#include <array>
#include <optional>

#include "vmr/core/document.hpp"
#include "vmr/typeset/records/page_setup.hpp"

namespace vmr::typeset {

struct DocumentSettings {
  // In points, in the order page width, page height, margin top, bottom,
  // inside, outside; none where the settings give no usable number.
  std::array<std::optional<float>, 6> lengths;
  bool sections_start_on_odd_page = false;
};

// Never fails: settings that are no JSON object give none.
DocumentSettings read_document_settings(const core::DocumentRoot& document);

// `base` with the lengths the settings give.
PageSetup with_document_settings(PageSetup base, const DocumentSettings& settings);

}  // namespace vmr::typeset
