/*
 * Cuts a TrueType face down to the glyphs in use and gathers what a PDF needs to embed the result.
 * The glyph order is settled first, and a glyph's place in it is its new id; the program, tag,
 * widths, glyph map and character map all follow that one order. The ToUnicode text is written in
 * a separate step, from the character map made here and the texts of glyphs that draw whole
 * clusters.
 */
#include "vmr/pdf/font_subset.hpp"

#include <fmt/format.h>

#include <set>

#include "fnv1a.hpp"
#include "truetype_subset.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {
namespace {

namespace sfnt = typeset::sfnt;

// With the six-letter tag and the "+" put in front, a base font name stays within 63 characters.
constexpr std::size_t kMaxPostScriptName = 56;

// Name id 6 from the first Unicode or Windows (encoding 0 or 1) record whose
// text decodes, reduced to letters, digits, "-" and "_".
std::string postscript_name(const sfnt::Face& face) {
  std::string name;
  const auto table = face.table(sfnt::kTagName);
  if (table) {
    const auto count = sfnt::read_u16(*table, 2);
    const auto storage = sfnt::read_u16(*table, 4);
    // A table too short to hold its count or storage offset gives no rounds, which also keeps both
    // dereferences valid.
    for (std::size_t i = 0; count && storage && i < *count; ++i) {
      // Records of 12 bytes follow a 6-byte header, so record 2 starts at 6 + 2 * 12 = 30. A
      // truncated record ends the search.
      const auto record = sfnt::sub_range(*table, 6 + i * 12, 12);
      if (!record) break;
      sfnt::NameRecord r{*sfnt::read_u16(*record, 0),
                         *sfnt::read_u16(*record, 2),
                         *sfnt::read_u16(*record, 4),
                         *sfnt::read_u16(*record, 6),
                         {}};
      // The sum is made in 64 bits, so two large 16-bit offsets cannot wrap round to a place
      // inside the table.
      const auto text =
          sfnt::sub_range(*table, std::uint64_t{*storage} + *sfnt::read_u16(*record, 10),
                          *sfnt::read_u16(*record, 8));
      // This ends the search with the name still empty, whereas a record of another kind is merely
      // passed over.
      if (r.platform_id > 4 || !text) break;
      r.string = *text;
      const bool unicode = r.platform_id == 0 || (r.platform_id == 3 && r.encoding_id <= 1);
      // Text in these encodings is made of two-byte units, so an odd length cannot be decoded.
      if (r.name_id != 6 || !unicode || text->size() % 2 != 0) continue;
      const auto decoded = sfnt::decode_name(r);
      if (!decoded) continue;
      for (const char c : *decoded) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (keep && name.size() < kMaxPostScriptName) name += c;
      }
      // The first record that decodes settles the name: "My Font" becomes "MyFont", and one with
      // no character left after the filter falls back to "VMRFont".
      break;
    }
  }
  return name.empty() ? std::string("VMRFont") : name;
}

// The tag depends only on the name and the glyph order, so the same subset gets the same tag each
// time. Ids are hashed low byte first, whatever the machine's byte order.
std::string subset_tag(std::string_view name, std::span<const std::uint16_t> order) {
  Fnv1a hash;
  hash.add(name);
  for (const std::uint16_t g : order) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(g & 0xFF),
                                   static_cast<std::uint8_t>(g >> 8)};
    hash.add(bytes);
  }
  std::string tag;
  // Each letter takes the hash shifted by five more bits, modulo 26: a shifted value of 27 leaves
  // 1, which is "B".
  for (unsigned i = 0; i < 6; ++i)
    tag += static_cast<char>('A' + static_cast<char>((hash.value() >> (5 * i)) % 26));
  return tag;
}

// The OS/2 table when its version is 0..5 and it is long enough for it.
std::optional<sfnt::Bytes> usable_os2(const sfnt::Face& face) {
  // Indexed by version. These lengths cover the fixed offsets `set_metrics` reads: up to byte 78
  // for each version, and up to byte 90 for the cap height, which it reads from version 2 on.
  static constexpr std::size_t kMinLength[] = {78, 86, 96, 96, 96, 100};
  const auto os2 = face.table(sfnt::kTagOs2);
  if (!os2) return std::nullopt;
  const auto version = sfnt::read_u16(*os2, 0);
  // The version is checked against 5 before it is used as an index.
  if (!version || *version > 5 || os2->size() < kMinLength[*version]) return std::nullopt;
  return os2;
}

void set_metrics(const sfnt::Face& face, float scale, SubsetFont& out) {
  const auto& head = face.head();
  out.bbox = {head.x_min * scale, head.y_min * scale, head.x_max * scale, head.y_max * scale};
  const auto os2 = usable_os2(face);
  float ascent = face.hhea().ascender;
  float descent = face.hhea().descender;
  float cap_height = 700;
  if (os2) {
    const std::uint16_t version = *sfnt::read_u16(*os2, 0);
    const std::uint16_t selection = *sfnt::read_u16(*os2, 62);
    const std::int16_t typo_ascender = *sfnt::read_i16(*os2, 68);
    const std::int16_t typo_descender = *sfnt::read_i16(*os2, 70);
    const std::uint16_t win_ascent = *sfnt::read_u16(*os2, 74);
    const std::uint16_t win_descent = *sfnt::read_u16(*os2, 76);
    // From version 4 on, this selection bit makes the typographic values replace those of hhea,
    // even when hhea's are not zero.
    if (version >= 4 && (selection & 0x80)) {
      ascent = typo_ascender;
      descent = typo_descender;
    } else {
      // A zero counts as missing: the typographic value is tried next, then the Windows one. The
      // Windows descent is an unsigned distance below the baseline, so 400 becomes -400.
      if (ascent == 0) ascent = typo_ascender != 0 ? typo_ascender : win_ascent;
      if (descent == 0) descent = typo_descender != 0 ? typo_descender : -float(win_descent);
    }
    if (version >= 2) cap_height = *sfnt::read_i16(*os2, 88);
  }
  out.ascent = ascent * scale;
  out.descent = descent * scale;
  out.cap_height = cap_height * scale;
  const auto post = face.post();
  // The angle is a 16.16 fixed-point number: -786432 / 65536 is -12 degrees.
  out.italic_angle = post ? static_cast<float>(post->italic_angle) / 65536.0f : 0.0f;
}

// A code point as four upper-case hexadecimal digits, or eight (its
// surrogate pair) above U+FFFF.
void append_utf16_hex(std::string& out, std::uint32_t cp) {
  if (cp > 0xFFFF) {
    // U+1F600 gives D83D and DE00. The low half can be taken from `cp` itself, since subtracting
    // 0x10000 leaves the low ten bits as they are.
    out += fmt::format("{:04X}{:04X}", 0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + (cp & 0x3FF));
  } else {
    out += fmt::format("{:04X}", cp);
  }
}

}  // namespace

// The order of `glyphs` decides the new ids, so a caller that has already given out ids must pass
// the uses in that same order.
std::expected<SubsetFont, std::string> subset_font_for_pdf(std::span<const std::uint8_t> face_data,
                                                           std::span<const GlyphUse> glyphs) {
  const auto face = sfnt::Face::parse(face_data);
  if (!face)
    return std::unexpected("Failed to parse font for subsetting: " +
                           std::string(sfnt::error_text(face.error().kind)));
  const std::uint16_t upem = face->head().units_per_em;
  // The scale below divides by this value.
  if (upem == 0)
    return std::unexpected(std::string("Failed to parse font for subsetting: unitsPerEm is zero"));

  // The glyph order and the code point of each of its places. A glyph
  // listed again for another character than the one it was first listed
  // with is a copy of its own, so that each place's ToUnicode entry gives
  // the character it stands for (one glyph drawing both parentheses).
  std::vector<std::uint16_t> order{0};
  // `order`, `characters` and `moved` run in parallel, one entry per place; place 0 is glyph 0,
  // with no character.
  std::vector<std::uint32_t> characters{kNoCodePoint};
  std::vector<GlyphShift> shifts;
  std::vector<bool> moved{false};
  // By source glyph, the place of its first unmoved use, or -1 while it has none.
  std::vector<std::int32_t> first_place(face->glyph_count(), -1);
  first_place[0] = 0;
  std::set<GlyphUse> copies;
  for (const GlyphUse& use : glyphs) {
    const std::uint16_t glyph = use.glyph;
    // Glyph 0 already has its place. Glyphs beyond the face are also passed over by
    // `give_subset_ids` in glyph_pass.cpp, which keeps its ids in step with these places.
    if (glyph == 0 || glyph >= face->glyph_count()) continue;
    const std::uint32_t character = use.code_point > 0x10FFFF ? kNoCodePoint : use.code_point;
    if (use.moved()) {
      // A moved copy is a place of its own whatever its character.
      if (!copies.insert({glyph, character, use.dx, use.dy}).second) continue;
      // The size before the push below is the place this copy is about to take, so the shift must
      // be recorded first.
      shifts.push_back({static_cast<std::uint16_t>(order.size()), use.dx, use.dy});
    } else if (const std::int32_t first = first_place[glyph]; first >= 0) {
      std::uint32_t& first_character = characters[static_cast<std::size_t>(first)];
      // A glyph first used without a character takes the first one that comes later, and needs no
      // copy for it.
      if (first_character == kNoCodePoint) first_character = character;
      // For a glyph used for "(", ")" and ")" again, the second use gets a copy and the third is
      // dropped, as the set already holds that pair.
      if (character == kNoCodePoint || character == first_character ||
          !copies.insert({glyph, character}).second)
        continue;
    } else {
      // Moved copies do not set this, so a glyph first drawn moved still gets an unmoved place
      // when a later use asks for one.
      first_place[glyph] = static_cast<std::int32_t>(order.size());
    }
    order.push_back(glyph);
    characters.push_back(character);
    moved.push_back(use.moved());
  }
  auto program = build_truetype_subset(*face, order, shifts);
  if (!program) return std::unexpected(fmt::format("Font subsetting failed: {}", program.error()));

  SubsetFont out;
  out.font_data = std::move(program->program);
  out.units_per_em = upem;
  const float scale = 1000.0f / static_cast<float>(upem);
  const std::string name = postscript_name(*face);
  out.base_font = fmt::format("{}+{}", subset_tag(name, order), name);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto id = static_cast<std::uint16_t>(i);
    // Moved places stay out of the map, so looking up a source glyph never leads to a shifted
    // outline.
    if (!moved[i]) out.glyph_map.emplace(order[i], id);  // a copy keeps the first place
    const auto advance = face->advance_width(order[i]);
    // A glyph without a readable advance counts as half an em wide, the same rule `font_resource`
    // uses for the widths the pages are drawn with.
    const std::uint16_t units = advance ? *advance : static_cast<std::uint16_t>(upem / 2);
    out.widths.push_back(static_cast<float>(units) * scale);
    if (characters[i] != kNoCodePoint) out.to_unicode.emplace(id, characters[i]);
  }
  set_metrics(*face, scale, out);
  return out;
}

std::string write_to_unicode_cmap(const std::map<std::uint16_t, std::uint32_t>& to_unicode,
                                  const std::map<std::uint16_t, std::string>& clusters) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\n"
      "begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /VMR-Custom-ToUnicode def\n"
      "/CMapType 2 def\n"
      "1 begincodespacerange\n"
      "<0000> <FFFF>\n"
      "endcodespacerange\n";
  // Kept sorted by id, so the ranges come out in ascending order.
  std::map<std::uint16_t, std::string> destinations;
  for (const auto& [id, cp] : to_unicode) append_utf16_hex(destinations[id], cp);
  for (const auto& [id, text] : clusters) {
    std::string& dest = destinations[id];
    // The cluster's text replaces the single character: a glyph drawing "fi" maps to 00660069, and
    // a search or copy finds both letters.
    dest.clear();
    for (std::size_t pos = 0; pos < text.size();) {
      const auto d = utf8::decode(text, pos);
      pos += d.length;
      append_utf16_hex(dest, d.code_point);
    }
  }
  // A CMap block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100 and
  // 50. An empty map writes no block.
  constexpr std::size_t kBlock = 100;
  auto it = destinations.begin();
  std::size_t left = destinations.size();
  while (left > 0) {
    const std::size_t n = std::min(left, kBlock);
    out += fmt::format("{} beginbfrange\n", n);
    for (std::size_t i = 0; i < n; ++i, ++it)
      out += fmt::format("<{:04X}> <{:04X}> <{}>\n", it->first, it->first, it->second);
    out += "endbfrange\n";
    left -= n;
  }
  out +=
      "endcmap\n"
      "CMapName currentdict /CMap defineresource pop\n"
      "end\n"
      "end\n";
  return out;
}

}  // namespace vmr::pdf
