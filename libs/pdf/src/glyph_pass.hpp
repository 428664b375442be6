#pragma once
// Before any byte of the file: a walk over the pages, stretches of them side
// by side, to learn which glyphs of which fonts they use, then one subset per
// font with its resource name and its table from source glyph ids to subset
// ids.
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "font_usage.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/font_subset.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {

inline constexpr std::uint32_t kNotInSubset = 0xFFFFFFFF;

struct PdfFontResource {
  std::string resource_name;  // "F1", "F2", ...
  SubsetFont subset;
  std::vector<std::uint32_t> glyph_table;  // kGlyphSlots entries: old id -> new id
  // New id -> the characters of the cluster a ligature glyph draws (UTF-8),
  // which its ToUnicode entry gives instead of the first of them.
  std::map<std::uint16_t, std::string> cluster_text;
};

struct FontResources {
  FontUsageTable usage;
  typeset::sfnt::Face fallback_face;
  typeset::sfnt::CharMap fallback_cmap;
  std::vector<PdfFontResource> resources;
};

std::expected<FontResources, PdfWriteError> build_font_resources(
    std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store);

// The character's glyph in the fallback face, 0 when it has none.
std::uint16_t fallback_glyph(const typeset::sfnt::CharMap& cmap, char32_t character);

}  // namespace vmr::pdf
