/*
 * Works out the settings a run can use and lays a whole document out in one pass. typeset_document
 * goes through on_usable_settings, which calls usable_run and may hand back a temporary engine or
 * a document with replaced sizes. Both whole-document functions number the pages only once the
 * sections are laid out.
 */
#include "vmr/typeset/typeset_document.hpp"

#include <optional>
#include <utility>

#include "pages/page_numbers.hpp"
#include "records/document_settings.hpp"
#include "records/usable_settings.hpp"
#include "section_loop.hpp"
#include "typeset_roads.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {

UsableRun usable_run(const TypesetEngine& engine, const core::DocumentRoot& document) {
  UsableRun run;
  run.settings = read_document_settings(document);
  run.setup =
      usable_page_setup(with_document_settings(engine.page_setup(), run.settings), run.problems);
  // Text sizes are checked against the content height of the setup just settled, so this follows
  // it; both steps add to the same problems.
  run.sizes = usable_text_sizes(document, page_content_area(run.setup, false).height, run.problems);
  return run;
}

std::vector<PageLayout> typeset_document(const TypesetEngine& engine,
                                         const core::DocumentRoot& document) {
  std::vector<PageLayout> pages;
  on_usable_settings(engine, document,
                     [&](const TypesetEngine& e, const core::DocumentRoot& d,
                         const DocumentSettings& settings, std::vector<LayoutDiagnostic> problems) {
                       std::vector<SectionPlan> plans;
                       pages = sections::lay_out_pages(e, d, settings, plans).pages;
                       number_pages(pages);
                       sections::report_on_first_page(pages, std::move(problems));
                     });
  return pages;
}

// Takes the settings as read, without usable_run, so nothing is replaced or reported on the first
// page.
std::vector<PageLayout> run_layout_pipeline(const TypesetEngine& engine,
                                            const core::DocumentRoot& document) {
  std::vector<SectionPlan> plans;
  std::vector<PageLayout> pages =
      sections::lay_out_pages(engine, document, read_document_settings(document), plans).pages;
  number_pages(pages);
  return pages;
}

}  // namespace vmr::typeset
