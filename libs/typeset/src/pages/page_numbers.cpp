/*
 * Numbers pages in place; with `first` at 10, the second page and its diagnostics get index 11,
 * while its folio shows 12, counting from one.
 */
#include "pages/page_numbers.hpp"

#include "vmr/typeset/records/hebrew_numerals.hpp"

namespace vmr::typeset {

void number_pages(std::span<PageLayout> pages, std::size_t first) {
  for (std::size_t k = 0; k < pages.size(); ++k) {
    PageLayout& page = pages[k];
    const std::size_t i = first + k;
    page.page_index = i;
    page.page_number_gematria = format_hebrew_numeral(i + 1);
    for (LayoutDiagnostic& d : page.diagnostics) d.page_index = i;
  }
}

}  // namespace vmr::typeset
