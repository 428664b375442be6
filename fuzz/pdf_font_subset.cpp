// Font files from the outside, as the PDF writer embeds them: the subsetter
// must refuse a malformed face or produce a program that parses again, with a
// glyph map and widths for every kept glyph and every copy of one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "vmr/pdf/font_subset.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmr;
  const std::span<const std::uint8_t> bytes(data, size);
  // Glyph ids from the first bytes, so composite and out-of-range ids occur;
  // every fourth also listed as a copy moved by the next two bytes.
  std::vector<pdf::GlyphUse> glyphs;
  for (std::size_t i = 0; i + 1 < size && glyphs.size() < 64; i += 2) {
    const auto glyph = static_cast<std::uint16_t>((data[i] << 8) | data[i + 1]);
    const auto cp = static_cast<std::uint32_t>(0x5D0 + i);
    glyphs.push_back({glyph, cp});
    if (i % 8 == 0 && i + 3 < size)
      glyphs.push_back({glyph, cp, static_cast<std::int16_t>(data[i + 2] - 128),
                        static_cast<std::int16_t>(data[i + 3] - 128)});
  }
  const auto subset = pdf::subset_font_for_pdf(bytes, glyphs);
  if (!subset) return 0;
  // A glyph listed again for another character is kept twice, so there may
  // be more widths than source glyphs, never fewer, and every id has one.
  if (subset->widths.size() < subset->glyph_map.size()) std::abort();
  for (const auto& [old_id, new_id] : subset->glyph_map)
    if (new_id >= subset->widths.size()) std::abort();
  for (const auto& [new_id, cp] : subset->to_unicode)
    if (new_id >= subset->widths.size()) std::abort();
  const auto again = typeset::sfnt::Face::parse(subset->font_data);
  if (!again || again->glyph_count() < subset->widths.size()) std::abort();
  (void)pdf::write_to_unicode_cmap(subset->to_unicode);
  return 0;
}
