/*
 * Records which glyphs of each font the pages draw, and for which characters, so that subsets can
 * be built from them. A stretch of pages fills its own FontUsageMarks, is sealed, and is then
 * merged into the export's PdfFontUsage. The `order` list there decides the codes, so stretches
 * must be merged one at a time and in page order.
 */
#include "font_usage.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {

namespace {

bool several_characters(std::string_view text) {
  return !text.empty() && utf8::decode(text, 0).length < text.size();
}

}  // namespace

bool mirrored_by_property(std::uint32_t c) {
  // The range test also answers for the "no character" value, which is no valid argument for the
  // ICU lookup.
  return c <= 0x10FFFF && u_isMirrored(static_cast<UChar32>(c));
}

void PdfFontUsage::add_second_code(const SubsetCode& code) {
  // The set rejects repeats while the vector keeps the order of arrival.
  if (second_codes.insert(code).second) order.push_back(code);
}

void FontUsageMarks::mark_moved(std::uint16_t glyph, std::uint32_t character, MarkShift shift) {
  // The plain glyph is marked too, so its first use and first character are known before the copy
  // is merged.
  mark(glyph, character);
  if (glyph == 0) return;
  const SubsetCode code{glyph, character, shift};
  if (recent_moved.empty()) recent_moved.resize(kRecentMoved);  // glyph 0: matches no copy
  SubsetCode& slot = recent_moved[recent_slot(code, kRecentMoved)];
  if (slot == code) return;
  // Two copies that share a slot push each other out, so one may be listed twice;
  // `add_second_code` drops the repeat at the merge.
  slot = code;
  moved_uses.push_back(code);
}

std::uint16_t face_units_per_em(std::span<const std::uint8_t> face) {
  const auto parsed = typeset::sfnt::Face::parse(face);
  return parsed ? parsed->head().units_per_em : 0;
}

void PdfFontUsage::mark(std::uint32_t glyph, std::uint32_t character, std::string_view cluster) {
  if (glyph == 0 || glyph >= kGlyphSlots) return;
  // The tests below still need the state at zero, so the glyph joins `order` before its state is
  // set.
  if (used_glyphs[glyph] == 0)
    order.push_back({static_cast<std::uint16_t>(glyph), kNoCharacter, {}});
  if (used_glyphs[glyph] == 0 && several_characters(cluster)) {
    used_glyphs[glyph] = kGlyphDrawsCluster;
    cluster_text.emplace(static_cast<std::uint16_t>(glyph), std::string(cluster));
  } else if (used_glyphs[glyph] == 0) {
    used_glyphs[glyph] = kGlyphUsed;
  }
  // A glyph drawn for "(" and later for ")" keeps "(" here and gets a second code for ")".
  if (glyph_unicode[glyph] == 0xFFFFFFFF)
    glyph_unicode[glyph] = character;
  else if (character != glyph_unicode[glyph] && mirrored(character))
    add_second_code({static_cast<std::uint16_t>(glyph), character, {}});
}

namespace {

// Sets the glyph's bit; whether it was clear.
bool first_time(std::vector<std::uint64_t>& bits, std::uint32_t glyph) {
  // Glyph 130 is bit 2 of word 2.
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
    if (several_characters(cluster)) {
      uses.push_back({id, kGlyphDrawsCluster});
      clusters.emplace_back(cluster);
    } else {
      uses.push_back({id, kGlyphUsed});
    }
  }
  // Tracked apart from the use itself, since a glyph's first use may come without a character.
  if (character != 0xFFFFFFFF && first_time(character_bits, glyph))
    characters.emplace_back(id, character);
  // Noted even when it is the stretch's first character for the glyph: an earlier stretch may have
  // given the glyph another one, which only the merge can tell.
  if (mirrored(character)) {
    const std::pair<std::uint16_t, std::uint32_t> use{id, character};
    if (std::find(mirrored_uses.begin(), mirrored_uses.end(), use) == mirrored_uses.end())
      mirrored_uses.push_back(use);
  }
}

// `mark` must not be called after this, as it indexes the tables emptied here; the merge reads
// only the lists.
void FontUsageMarks::seal() {
  used_bits = {};
  character_bits = {};
  recent_moved = {};
}

void FontUsageMarks::merge_into(PdfFontUsage& into) const {
  std::size_t cluster = 0;
  for (const FirstUse& use : uses) {
    const bool draws_cluster = use.state == kGlyphDrawsCluster;
    const std::size_t at = cluster;
    // Counted even for a glyph the export already has, or each later cluster glyph would take the
    // text of the one before it.
    cluster += draws_cluster;
    if (into.used_glyphs[use.glyph] != 0) continue;
    into.used_glyphs[use.glyph] = use.state;
    into.order.push_back({use.glyph, kNoCharacter, {}});
    if (draws_cluster) into.cluster_text.emplace(use.glyph, clusters[at]);
  }
  // First characters go in before the mirrored uses, which are compared with them: if the export
  // has "(" for a glyph, a stretch's ")" becomes a second code.
  for (const auto& [glyph, character] : characters)
    if (into.glyph_unicode[glyph] == 0xFFFFFFFF) into.glyph_unicode[glyph] = character;
  for (const auto& [glyph, character] : mirrored_uses)
    if (into.glyph_unicode[glyph] != character) into.add_second_code({glyph, character, {}});
  for (const SubsetCode& code : moved_uses) into.add_second_code(code);
}

}  // namespace vmr::pdf
