#pragma once
// The numbering of a document's pages, done once when all of them are made:
// each page's index, its Hebrew folio and the page index of its diagnostics
// follow from its place in the list, whichever stage made it.
#include <span>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

void number_pages(std::span<PageLayout> pages);

}  // namespace vmr::typeset
