/*
 * Builds a page setup from the defaults and the settings read from the document.
 */
#include "vmr/typeset/records/page_setup.hpp"

#include "records/document_settings.hpp"

namespace vmr::typeset {

PageSetup read_page_setup(const core::DocumentRoot& document) {
  return with_document_settings(PageSetup{}, read_document_settings(document));
}

}  // namespace vmr::typeset
