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
  if (used_glyphs[glyph] == 0) order.push_back(static_cast<std::uint16_t>(glyph));
  if (used_glyphs[glyph] == 0 && several_characters(cluster)) {
    used_glyphs[glyph] = kGlyphDrawsCluster;
    cluster_text.emplace(static_cast<std::uint16_t>(glyph), std::string(cluster));
  } else if (used_glyphs[glyph] == 0) {
    used_glyphs[glyph] = kGlyphUsed;
  }
  if (glyph_unicode[glyph] == 0xFFFFFFFF) glyph_unicode[glyph] = character;
}

namespace {

// Sets the glyph's bit; whether it was clear.
bool first_time(std::vector<std::uint64_t>& bits, std::uint32_t glyph) {
  std::uint64_t& word = bits[glyph / 64];
  const std::uint64_t bit = std::uint64_t{1} << (glyph % 64);
  if (word & bit) return false;
  word |= bit;
  return true;
}

}  // namespace

void FontUsageMarks::mark(std::uint32_t glyph, std::uint32_t character, std::string_view cluster) {
  if (glyph == 0 || glyph >= kGlyphSlots) return;
  const auto id = static_cast<std::uint16_t>(glyph);
  if (first_time(used_bits, glyph)) {
    if (several_characters(cluster))
      uses.push_back({id, kGlyphDrawsCluster, std::string(cluster)});
    else
      uses.push_back({id, kGlyphUsed, {}});
  }
  if (character != 0xFFFFFFFF && first_time(character_bits, glyph))
    characters.emplace_back(id, character);
}

void FontUsageMarks::seal() {
  used_bits = {};
  character_bits = {};
}

void FontUsageMarks::merge_into(PdfFontUsage& into) const {
  for (const FirstUse& use : uses) {
    if (into.used_glyphs[use.glyph] != 0) continue;
    into.used_glyphs[use.glyph] = use.state;
    into.order.push_back(use.glyph);
    if (use.state == kGlyphDrawsCluster) into.cluster_text.emplace(use.glyph, use.cluster);
  }
  for (const auto& [glyph, character] : characters)
    if (into.glyph_unicode[glyph] == 0xFFFFFFFF) into.glyph_unicode[glyph] = character;
}

}  // namespace vmr::pdf
