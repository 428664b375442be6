#include "font_usage.hpp"

namespace vmr::pdf {

void PdfFontUsage::mark(std::uint32_t glyph, std::uint32_t character) {
  if (glyph == 0 || glyph >= kGlyphSlots) return;
  used_glyphs[glyph] = 1;
  if (glyph_unicode[glyph] == 0xFFFFFFFF) glyph_unicode[glyph] = character;
}

std::size_t custom_font_slot(FontUsageTable& table) {
  if (table.custom_slot) return *table.custom_slot;
  PdfFontUsage usage;
  usage.name = std::string(kCustomFontName);
  usage.face_data = table.fallback_face;
  table.usages.push_back(std::move(usage));
  table.custom_slot = table.usages.size() - 1;
  return *table.custom_slot;
}

}  // namespace vmr::pdf
