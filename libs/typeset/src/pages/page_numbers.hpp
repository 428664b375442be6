#pragma once
// The numbering of a document's pages, once they are made and joined:
// each page's index, its Hebrew folio and the page index of its diagnostics
// follow from its place in the list, whichever stage made it.
#include <cstddef>
#include <span>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// `first` is the index of the first page given: pages handed out as they
// are made are numbered on from those before them.
void number_pages(std::span<PageLayout> pages, std::size_t first = 0);

}  // namespace vmr::typeset
