#pragma once
// The glyph pass's record of one export: per font, which source glyphs the
// pages use and the first character seen for each, in two fixed tables so a
// glyph is marked in constant time; the glyphs first seen drawing a whole
// cluster of several characters (ligatures), with those characters; and the
// glyphs drawn for a second, mirrored character, and the marks drawn from a
// copy whose outline is moved, each of which gets a code of its own.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "line_words.hpp"
#include "vmr/typeset/fonts/font_store.hpp"

namespace vmr::pdf {

inline constexpr std::size_t kGlyphSlots = 65536;
inline constexpr std::string_view kCustomFontName = "custom font";

inline constexpr std::uint8_t kGlyphUsed = 1;
inline constexpr std::uint8_t kGlyphDrawsCluster = 2;  // used, with an entry in cluster_text

// A face draws a right-to-left parenthesis with the other parenthesis's
// glyph, so one glyph may stand for two characters. A use whose character is
// mirrored and is not the glyph's first character gets a second code: a copy
// of the glyph in the subset, whose ToUnicode entry is that character.
bool mirrored_by_property(std::uint32_t character);
inline bool mirrored(std::uint32_t c) {
  // Asked of every glyph: below U+0F3A only these are mirrored, so letters
  // and points answer without a property lookup.
  if (c < 0x80)
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}';
  if (c < 0x0F3A) return c == 0xAB || c == 0xBB;
  return mirrored_by_property(c);
}

// One code of a subset, in the order codes are given: a glyph at its first
// use, or a second code of a glyph already used: for a mirrored character,
// or a copy of a mark whose outline is moved (with the mark's character).
inline constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

struct SubsetCode {
  std::uint16_t glyph = 0;
  std::uint32_t second = kNoCharacter;  // a second code's character; none for a glyph's first
  MarkShift shift;

  friend auto operator<=>(const SubsetCode&, const SubsetCode&) = default;
};

struct SubsetCodeHash {
  std::size_t operator()(const SubsetCode& c) const {
    const std::uint64_t shift = std::uint64_t{static_cast<std::uint16_t>(c.shift.dx)} << 16 |
                                static_cast<std::uint16_t>(c.shift.dy);
    return std::hash<std::uint64_t>{}(
        (std::uint64_t{c.second} << 32 | shift) * 0x9E3779B97F4A7C15u ^ c.glyph);
  }
};

// A cheap mix of a code's fields, for the small tables of codes met lately.
inline std::uint32_t recent_slot(const SubsetCode& c, std::size_t slots) {
  const std::uint32_t mixed = (c.glyph * 0x9E3779B1u) ^ (c.second * 0x85EBCA77u) ^
                              (static_cast<std::uint16_t>(c.shift.dx) * 0xC2B2AE3Du) ^
                              (static_cast<std::uint16_t>(c.shift.dy) * 0x27D4EB2Fu);
  return (mixed >> 16) % slots;
}

struct PdfFontUsage {
  std::vector<std::uint8_t> used_glyphs = std::vector<std::uint8_t>(kGlyphSlots, 0);
  std::vector<std::uint32_t> glyph_unicode = std::vector<std::uint32_t>(kGlyphSlots, 0xFFFFFFFF);
  std::string name;  // the family as the lines name it, or "custom font"
  std::span<const std::uint8_t> face_data;

  std::map<std::uint16_t, std::string> cluster_text;  // by source glyph id, UTF-8
  std::vector<SubsetCode> order;  // the used glyphs and second codes, in the order of first use
  std::set<SubsetCode> second_codes;

  // Glyph 0 marks nothing; the first character seen for a glyph stays, and
  // so does the cluster it was first seen drawing alone, when that holds
  // more than one character. A mirrored character other than the first
  // gets a second code.
  void mark(std::uint32_t glyph, std::uint32_t character, std::string_view cluster = {});
  void add_second_code(const SubsetCode& code);
};

// One stretch of pages' marks, made beside the others' and merged into the
// export's record in page order: only each glyph's first use and first
// character, which is all that the merge keeps of a stretch.
struct FontUsageMarks {
  struct FirstUse {
    std::uint16_t glyph;
    std::uint8_t state;  // kGlyphUsed or kGlyphDrawsCluster
  };
  std::vector<FirstUse> uses;
  // The characters of each kGlyphDrawsCluster use, in the order of those uses.
  std::vector<std::string> clusters;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> characters;  // glyph, first character
  // Each glyph and mirrored character it was drawn for, once: the merge
  // gives a second code to those that are not the glyph's first character.
  std::vector<std::pair<std::uint16_t, std::uint32_t>> mirrored_uses;
  // Each moved copy of a mark in the order of first use; a copy may come
  // again later, which the merge passes over.
  std::vector<SubsetCode> moved_uses;
  // The copy last listed at each slot, by a hash of its code: a mark met
  // again is most often still there, and is not listed again.
  static constexpr std::size_t kRecentMoved = 1024;
  std::vector<SubsetCode> recent_moved;
  std::uint16_t units_per_em = 0;  // of the face, read when a mark is first moved
  std::vector<std::uint64_t> used_bits = std::vector<std::uint64_t>(kGlyphSlots / 64, 0);
  std::vector<std::uint64_t> character_bits = std::vector<std::uint64_t>(kGlyphSlots / 64, 0);
  std::string name;
  std::span<const std::uint8_t> face_data;

  // The same rules as PdfFontUsage::mark.
  void mark(std::uint32_t glyph, std::uint32_t character, std::string_view cluster = {});
  // A mark drawn from a copy moved by `shift`: the glyph marked, and the copy.
  void mark_moved(std::uint16_t glyph, std::uint32_t character, MarkShift shift);
  // Frees the bit tables once the stretch is marked.
  void seal();
  // Each first use, character and second code this stretch saw that `into`
  // has not. A stretch's second codes come after its first uses.
  void merge_into(PdfFontUsage& into) const;
};

// The face's units per em (0 when its head table cannot be read), read once
// per record.
std::uint16_t face_units_per_em(std::span<const std::uint8_t> face);
template <class Usage>
std::uint16_t units_per_em(Usage& usage) {
  if (usage.units_per_em == 0) usage.units_per_em = face_units_per_em(usage.face_data);
  return usage.units_per_em;
}

template <class Usage>
struct UsageTable {
  std::vector<Usage> usages;
  std::map<std::string, std::size_t, std::less<>> by_family;
  std::optional<std::size_t> custom_slot;
  std::span<const std::uint8_t> fallback_face;
  const typeset::FontStore* font_store = nullptr;
};
using FontUsageTable = UsageTable<PdfFontUsage>;
using FontUsageMarksTable = UsageTable<FontUsageMarks>;

// The fallback record's index, made on first use.
template <class Usage>
std::size_t custom_font_slot(UsageTable<Usage>& table) {
  if (table.custom_slot) return *table.custom_slot;
  Usage usage;
  usage.name = std::string(kCustomFontName);
  usage.face_data = table.fallback_face;
  table.usages.push_back(std::move(usage));
  table.custom_slot = table.usages.size() - 1;
  return *table.custom_slot;
}

}  // namespace vmr::pdf
