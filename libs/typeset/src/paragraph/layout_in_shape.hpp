#pragma once
// Paragraph layout for a caller that has already fitted the shape to the
// paragraph's indents (the text beside a drop cap).
#include <vector>

#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {

enum class ShapeIndents {
  FromStyle,  // the shape is the column's: the paragraph's indents narrow it
  InShape,    // the shape already holds the indents
};

std::vector<LineLayout> layout_paragraph_in_shape(const FontChain& chain,
                                                  const core::ParagraphNode& paragraph,
                                                  const core::ParagraphStyle* style,
                                                  const LineShape& shape, float font_size,
                                                  float line_height,
                                                  const TypographySettings* typography,
                                                  std::vector<LineBreakTrace>* trace,
                                                  ShapeIndents indents);

}  // namespace vmr::typeset
