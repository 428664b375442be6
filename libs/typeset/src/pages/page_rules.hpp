#pragma once
// What paragraphs and sections ask of the pages: the record column flow reads
// of each laid-out paragraph (its keeps, breaks and spacing), and the rule by
// which a section starts on an odd page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/typeset/paragraph/prepared_paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// A laid-out paragraph of a section set in columns, with what column flow
// needs to know of its style, keeps and breaks.
struct LaidOutParagraph {
  std::optional<core::Ulid> paragraph_id;
  std::optional<core::OrnamentRef> ornament;
  std::string flow_id;
  std::vector<LineLayout> lines;
  std::optional<core::ImageAttachment> image;
  std::size_t section_index = 0;
  std::size_t paragraph_index = 0;
  float space_before_pt = 0;  // at least 0
  float space_after_pt = 0;   // at least 0
  bool keep_with_next = false;
  bool keep_lines_together = false;
  bool starts_on_odd_page = false;
  core::ColumnSpan column_span = core::ColumnSpan::SingleColumn;
  bool is_rtl = false;
  core::PageBreakMode page_break_mode = core::PageBreakMode::Auto;
  core::Alignment alignment = core::Alignment::Right;
  std::uint8_t orphan_control = 0;
  std::uint8_t widow_control = 0;
};

// A section other than the document's first asks for odd pages when it says
// so itself or the document's odd-page setting is on.
bool section_asks_for_odd_pages(const core::SectionNode& section, std::size_t section_index,
                                bool sections_start_on_odd_page);

// The record of the paragraph at `paragraph_index` of its section's list,
// read from its prepared record.
LaidOutParagraph make_laid_out_paragraph(const core::DocumentRoot& document,
                                         std::size_t section_index,
                                         const PreparedParagraph& prepared,
                                         std::size_t paragraph_index, std::string flow_id,
                                         std::vector<LineLayout> lines,
                                         bool section_asks_for_odd_pages);

}  // namespace vmr::typeset
