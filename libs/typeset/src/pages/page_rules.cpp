/*
 * Gathers what a paragraph's style, its overrides and its section say about pages into one flat
 * record. The two kinds of break request combine differently: the odd-page flag is set if any
 * source asks for it, while the break mode has a single winner, the section before the override
 * before the style.
 */
#include "pages/page_rules.hpp"

#include <algorithm>
#include <utility>

namespace vmr::typeset {

bool section_asks_for_odd_pages(const core::SectionNode& section, std::size_t section_index,
                                bool sections_start_on_odd_page) {
  // The first section does not ask, even when its own settings or the document's say so.
  if (section_index == 0) return false;
  return section.start_on_odd_page || section.page_break_mode == core::PageBreakMode::OddPage ||
         sections_start_on_odd_page;
}

LaidOutParagraph make_laid_out_paragraph(const core::DocumentRoot& document,
                                         std::size_t section_index,
                                         const PreparedParagraph& prepared,
                                         std::size_t paragraph_index, std::string flow_id,
                                         std::vector<LineLayout> lines,
                                         bool section_asks_for_odd_pages) {
  // The prepared record must point to a paragraph; it is read here without a test.
  const core::ParagraphNode& paragraph = *prepared.paragraph;
  const core::ParagraphStyle& style = prepared.style;
  const std::optional<core::LayoutLockOverrides>& overrides = paragraph.overrides;
  const bool first_of_section = paragraph_index == 0;

  LaidOutParagraph out;
  out.paragraph_id = paragraph.id;
  out.ornament = paragraph.ornament;
  out.flow_id = std::move(flow_id);
  out.lines = std::move(lines);
  out.image = paragraph.image;
  out.section_index = section_index;
  out.paragraph_index = paragraph_index;
  out.space_before_pt = std::max(style.space_before_pt, 0.0f);
  out.space_after_pt = std::max(style.space_after_pt, 0.0f);
  out.keep_with_next = style.keep_with_next;
  out.keep_lines_together = overrides && overrides->keep_lines_together;
  // No source can switch off another's request. The section's wish counts for its first paragraph
  // alone.
  out.starts_on_odd_page =
      style.force_odd_page || style.break_before == core::PageBreakMode::OddPage ||
      (overrides && (overrides->force_odd_page_break_before ||
                     overrides->page_break_mode == core::PageBreakMode::OddPage)) ||
      (first_of_section && section_asks_for_odd_pages);
  out.column_span = style.column_span;
  out.is_rtl = prepared.is_rtl;
  // Just a plain page break is taken from the overrides here; an override to an odd page shows in
  // `starts_on_odd_page` and leaves the style's mode in place.
  if (overrides && (overrides->force_page_break_before ||
                    overrides->page_break_mode == core::PageBreakMode::Page)) {
    out.page_break_mode = core::PageBreakMode::Page;
  } else {
    out.page_break_mode = style.break_before;
  }
  // Runs last so that it replaces the mode chosen above. A section set to Auto leaves that mode
  // alone, and the range test keeps an index past the list from being read.
  if (first_of_section && section_index > 0 && section_index < document.sections.size() &&
      document.sections[section_index].page_break_mode != core::PageBreakMode::Auto) {
    out.page_break_mode = document.sections[section_index].page_break_mode;
  }
  out.alignment = style.alignment;
  out.orphan_control = style.orphan_control;
  out.widow_control = style.widow_control;
  return out;
}

}  // namespace vmr::typeset
