#pragma once
// The glyph pass, a batch of pages at a time: a walk over the pages,
// stretches of them side by side, to learn which glyphs of which fonts they
// use, merged in page order; when the last page is in, one subset per font.
// A glyph's subset id is given at its first use (1, 2, 3 ... in page order),
// so a page is drawn as soon as its glyphs are marked, whatever the pages
// after it use.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "font_usage.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/font_subset.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {

struct PdfFontResource {
  std::string resource_name;  // "F1", "F2", ...
  // By source glyph id: the subset id, 0 for a glyph not in the subset
  // (glyph 0 is subset glyph 0); one entry per glyph of the face.
  std::vector<std::uint16_t> subset_ids;
  std::vector<float> face_widths;  // by source glyph id, in 1000-unit glyph space
  std::vector<float> widths;       // by subset id
  std::size_t ids_given = 0;       // how much of the usage record's order has ids
  SubsetFont subset;               // made once every page is marked
  // Subset id -> the characters of the cluster a ligature glyph draws
  // (UTF-8), which its ToUnicode entry gives instead of the first of them.
  std::map<std::uint16_t, std::string> cluster_text;
  // The face's own style (OS/2 weight and selection, post italic angle): a
  // glyph asking for bold or italic that its face lacks is drawn synthesised.
  bool face_is_bold = false;
  bool face_is_italic = false;
  // A glyph's second codes: (source glyph, the mirrored character it is
  // drawn for, or the mark's character and the shift of its moved copy) ->
  // the subset id of its copy.
  std::unordered_map<SubsetCode, std::uint16_t, SubsetCodeHash> second_ids;
  // Subset id -> the shift of a moved copy's outline, in the face's units.
  std::map<std::uint16_t, MarkShift> shifted;
  std::uint16_t units_per_em = 0;

  // The subset id of a source glyph, or nullopt when it is not in the subset.
  std::optional<std::uint32_t> subset_id(std::uint32_t glyph) const {
    if (glyph >= subset_ids.size() || (glyph != 0 && subset_ids[glyph] == 0)) return std::nullopt;
    return subset_ids[glyph];
  }
  // The subset id of a glyph's code for a character that is not its first,
  // or of its copy moved by `shift`.
  std::optional<std::uint16_t> second_id(std::uint32_t glyph, std::uint32_t character,
                                         MarkShift shift = {}) const {
    if (second_ids.empty() || glyph > 0xFFFF) return std::nullopt;
    const auto it = second_ids.find({static_cast<std::uint16_t>(glyph), character, shift});
    if (it == second_ids.end()) return std::nullopt;
    return it->second;
  }
};

// The shifts of the moved marks of the pages marked last, found once as
// their glyphs are marked and read again as their content is written: by
// line, one entry per glyph (visual order), for the lines with a moved mark.
// The pages must outlive the table or the next marking, which clears it.
class LineMarkShifts {
 public:
  using Shifts = std::vector<std::optional<MarkShift>>;

  void clear() { by_line_.clear(); }
  void add(const typeset::LineLayout& line, Shifts shifts) {
    by_line_.emplace(&line, std::move(shifts));
  }
  // Empty for a line without a moved mark.
  std::span<const std::optional<MarkShift>> of(const typeset::LineLayout& line) const {
    if (by_line_.empty()) return {};
    const auto it = by_line_.find(&line);
    if (it == by_line_.end()) return {};
    return it->second;
  }

 private:
  std::unordered_map<const typeset::LineLayout*, Shifts> by_line_;
};

struct FontResources {
  FontUsageTable usage;
  typeset::sfnt::Face fallback_face;
  typeset::sfnt::CharMap fallback_cmap;
  std::vector<PdfFontResource> resources;
  LineMarkShifts mark_shifts;  // of the pages marked last
};

// The pass before any page: the fallback face parsed.
std::expected<FontResources, PdfWriteError> open_font_resources(const PdfDocumentConfig& config,
                                                                const typeset::FontStore& store);
// The next pages' glyphs (their folios' too with `page_numbers`); a font met
// for the first time gets its resource. The shifts of their moved marks
// replace those of the pages before.
std::expected<void, PdfWriteError> mark_pages(FontResources& fonts,
                                              std::span<const typeset::PageLayout> pages,
                                              bool page_numbers);
// After the last page: each font's subset.
std::expected<void, PdfWriteError> subset_fonts(FontResources& fonts);
// The three for one list of pages.
std::expected<FontResources, PdfWriteError> build_font_resources(
    std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store);

// The character's glyph in the fallback face, 0 when it has none.
std::uint16_t fallback_glyph(const typeset::sfnt::CharMap& cmap, char32_t character);

}  // namespace vmr::pdf
