/*
 * Turns a paragraph's ornament and image into lines without text among its laid-out lines, so they
 * take up height like any other line. The image follows the text, and an ornament not placed
 * before the paragraph comes after the image.
 */
#include <algorithm>
#include <cmath>

#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {
namespace {

LineLayout attachment_line(const core::ParagraphNode& paragraph, float width, float height, float column_width,
                           bool is_rtl) {
  LineLayout line;
  line.paragraph_id = paragraph.id;
  line.is_rtl = is_rtl;
  line.height = std::max(height, 1.0f);
  line.baseline_y = line.height;
  // Only the width is limited: an attachment 300 wide and 100 high in a column of 200 becomes 200
  // by 100. A NaN column width sets no limit.
  const float fitted = std::isnan(column_width) ? width : std::min(width, column_width);
  line.width = std::max(fitted, 1.0f);
  return line;
}

}  // namespace

void add_attachment_lines(const core::ParagraphNode& paragraph, float column_width, bool is_rtl,
                          std::vector<LineLayout>& lines) {
  const auto& ornament = paragraph.ornament;
  const bool ornament_first = ornament && ornament->placement == core::OrnamentPosition::BeforeParagraph;
  if (ornament_first)
    lines.insert(lines.begin(),
                 attachment_line(paragraph, ornament->width_pt, ornament->height_pt, column_width, is_rtl));
  if (paragraph.image)
    lines.push_back(
        attachment_line(paragraph, paragraph.image->width_pt, paragraph.image->height_pt, column_width, is_rtl));
  if (ornament && !ornament_first)
    lines.push_back(attachment_line(paragraph, ornament->width_pt, ornament->height_pt, column_width, is_rtl));
  // Renumbers everything, because an ornament in front shifts the lines after it.
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].line_index = i;
}

}  // namespace vmr::typeset
