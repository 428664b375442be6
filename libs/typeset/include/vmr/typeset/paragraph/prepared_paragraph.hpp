#pragma once
// A paragraph prepared once for the whole pipeline: its effective style (the
// named style with the paragraph's patches), the face, size and leading it is
// set in, and its direction. The paragraph cache's key, paragraph layout,
// page assembly, column flow and the commentary page read this record instead
// of resolving the style again.
#include <string>
#include <string_view>

#include "vmr/core/document.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/fonts/font_store.hpp"

namespace vmr::typeset {

// The face, size and leading of a paragraph that names no document style
// and patches none of its own.
struct ParagraphFace {
  std::string_view face;
  float size = 0;
  float line_height = 0;
};
inline constexpr ParagraphFace kUnstyledBodyFace{kDefaultFamily, 11.0f, 14.5f};

struct PreparedParagraph {
  const core::ParagraphNode* paragraph = nullptr;  // borrowed from the document
  // The document style the paragraph's style id names, or null: the cache
  // key and the keeps of single-column text read the named style alone.
  const core::ParagraphStyle* named_style = nullptr;
  core::ParagraphStyle style;  // effective
  std::string face;
  float font_size_pt = 0;
  float line_height_pt = 0;
  bool is_rtl = true;
};

// `unstyled` is what a paragraph without a named style or patches is set in;
// any other gets its style's face for its weight, size and leading.
PreparedParagraph prepare_paragraph(const FontStore& fonts, const core::DocumentRoot& document,
                                    const core::ParagraphNode& paragraph,
                                    const ParagraphFace& unstyled = kUnstyledBodyFace);

}  // namespace vmr::typeset
