// The multi-flow section as a whole: its page template, then preparation and
// the page loop.
#include "vmr/typeset/commentary/multi_flow_section.hpp"

#include <algorithm>
#include <utility>

#include "commentary/section_flow_state.hpp"
#include "pages/page_assembly.hpp"
#include "pages/page_numbers.hpp"
#include "vmr/typeset/commentary/layout_classifier.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

// One frame per flow: the second at the spine, the third at the outer
// margin, every other one a main frame.
PageTemplate plain_template(const core::SectionNode& section) {
  PageTemplate t;
  // Slots count from 1 in flow order, which place_multi_flow_page relies on: it accepts slot 1 as
  // the main frame and slot 2 as the flow to expand when no role matches first. A fourth flow gets
  // the Main role again, with slot 4.
  for (std::size_t k = 0; k < section.flows.size(); ++k) {
    FrameTemplate frame;
    frame.role.kind = k == 1   ? FrameRoleKind::InnerSpine
                      : k == 2 ? FrameRoleKind::OuterMargin
                               : FrameRoleKind::Main;
    frame.flow_id = section.flows[k].id;
    frame.slot = static_cast<std::uint8_t>(k + 1);
    t.frames.push_back(std::move(frame));
  }
  return t;
}

}  // namespace

// Tries three templates in turn: one for the classified layout kind, one from custom constraints
// naming the section's flows in order, and last the plain one, which uses no page measures and
// cannot fail. A caller therefore gets a template in every case, though a section without flows
// may end with no frames.
PageTemplate section_page_template(const core::SectionNode& section, const PageSetup& setup) {
  const LayoutKind kind = classify_section_layout(summarize_section_structure(section)).kind;
  const float horizontal = setup.margin_inside_pt + setup.margin_outside_pt;
  const float vertical = setup.margin_top_pt + setup.margin_bottom_pt;
  auto made = synthesize_page_template(section, kind, setup.page_width_pt, setup.page_height_pt,
                                       horizontal, vertical);
  if (made) return std::move(*made);
  CustomConstraintsLayout custom;
  for (const core::Flow& flow : section.flows) custom.flows.push_back(flow.id);
  made = synthesize_page_template(section, LayoutKind{std::move(custom)}, setup.page_width_pt,
                                  setup.page_height_pt, horizontal, vertical);
  if (made) return std::move(*made);
  return plain_template(section);
}

std::vector<PageLayout> layout_section(const TypesetEngine& engine,
                                       const core::DocumentRoot& document) {
  return layout_section(engine, document, document.sections);
}

// Numbering runs once, after the whole page list exists. Code that calls multi_flow_pages directly
// gets the pages without this pass.
std::vector<PageLayout> layout_section(const TypesetEngine& engine,
                                       const core::DocumentRoot& document,
                                       std::span<const core::SectionNode> sections) {
  std::vector<PageLayout> pages = multi_flow_pages(engine, document, sections);
  number_pages(pages);
  return pages;
}

std::vector<PageLayout> multi_flow_pages(const TypesetEngine& engine,
                                         const core::DocumentRoot& document,
                                         std::span<const core::SectionNode> sections,
                                         std::uint64_t first_page) {
  // Page numbers start at 1, so a first page of 0 is raised to 1.
  first_page = std::max<std::uint64_t>(first_page, 1);
  // An empty span must be answered before prepare_section, which merges whenever the count is not
  // one and would then read the front of an empty span. The result is one page with no frames, the
  // height of the content area, under the same "gemara" flow id that preparation falls back on.
  if (sections.empty()) {
    const Rect area = page_content_area(engine.page_setup(), false);
    std::vector<PageLayout> pages;
    pages.push_back(make_page(engine, first_page, area.height, {}, std::nullopt, "gemara",
                              document.metadata.progression == core::Direction::Rtl));
    return pages;
  }
  // The state keeps a pointer to the document and, for a single section, to the caller's own
  // section, so both must outlive the page loop.
  SectionFlowState state = prepare_section(engine, document, sections);
  // Preparation does not take the first page number, so it has to be set before the loop starts.
  state.page_number = first_page;
  return make_section_pages(state, engine, document);
}

}  // namespace vmr::typeset
