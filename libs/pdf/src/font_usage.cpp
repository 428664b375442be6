#include "font_usage.hpp"

#include "vmr/base/utf8.hpp"

namespace vmr::pdf {

namespace {

bool several_characters(std::string_view text) {
  return !text.empty() && utf8::decode(text, 0).length < text.size();
}

}  // namespace

void PdfFontUsage::mark(std::uint32_t glyph, std::uint32_t character, std::string_view cluster) {
  if (glyph == 0 || glyph >= kGlyphSlots) return;
  if (used_glyphs[glyph] == 0 && several_characters(cluster)) {
    used_glyphs[glyph] = kGlyphDrawsCluster;
    cluster_text.emplace(static_cast<std::uint16_t>(glyph), std::string(cluster));
  } else if (used_glyphs[glyph] == 0) {
    used_glyphs[glyph] = kGlyphUsed;
  }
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
