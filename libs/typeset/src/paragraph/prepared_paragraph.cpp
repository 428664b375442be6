/*
 * Gathers the style, face, sizes and direction one paragraph is laid out with. The result keeps
 * pointers to the paragraph and to its style inside the document, so both must outlive it.
 */
#include "vmr/typeset/paragraph/prepared_paragraph.hpp"

#include "vmr/core/style_resolution.hpp"

namespace vmr::typeset {

PreparedParagraph prepare_paragraph(const FontStore& fonts, const core::DocumentRoot& document,
                                    const core::ParagraphNode& paragraph,
                                    const ParagraphFace& unstyled) {
  PreparedParagraph out;
  out.paragraph = &paragraph;
  for (const core::ParagraphStyle& style : document.paragraph_styles) {
    if (style.id == paragraph.style_id) {
      out.named_style = &style;
      break;
    }
  }
  out.style = core::resolve_paragraph_style(paragraph, document.paragraph_styles);
  // One patch, even of colour alone, is enough to take the resolved style's face and sizes instead
  // of the caller's unstyled ones.
  if (out.named_style || !paragraph.style_patches.empty()) {
    out.face = resolve_face_for_weight(fonts, out.style.font_family, out.style.font_weight);
    out.font_size_pt = out.style.font_size_pt;
    out.line_height_pt = out.style.line_height_pt;
  } else {
    out.face = std::string(unstyled.face);
    out.font_size_pt = unstyled.size;
    out.line_height_pt = unstyled.line_height;
  }
  // A direction set in the style decides, even against the document's progression.
  out.is_rtl = out.style.direction ? *out.style.direction == core::Direction::Rtl
                                   : document.metadata.progression == core::Direction::Rtl;
  return out;
}

}  // namespace vmr::typeset
