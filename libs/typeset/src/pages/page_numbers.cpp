#include "pages/page_numbers.hpp"

#include "vmr/typeset/records/hebrew_numerals.hpp"

namespace vmr::typeset {

void number_pages(std::span<PageLayout> pages) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    PageLayout& page = pages[i];
    page.page_index = i;
    page.page_number_gematria = format_hebrew_numeral(i + 1);
    for (LayoutDiagnostic& d : page.diagnostics) d.page_index = i;
  }
}

}  // namespace vmr::typeset
