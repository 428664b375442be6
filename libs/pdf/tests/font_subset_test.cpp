/*
 * Tests how a font is cut down to the glyphs a PDF uses, and the bookkeeping before and after that
 * step. PdfFontUsage collects glyphs and characters as text is drawn, subset_font_for_pdf turns a
 * list of uses into a smaller font with widths, metrics and a name, and write_to_unicode_cmap
 * writes the table that maps codes back to text. The order of uses matters throughout, since it
 * fixes the new glyph numbers and the first character seen for a glyph keeps its entry. Subsets
 * are parsed again and compared with the source, partly through HarfBuzz as an independent reader.
 */
#include "vmr/pdf/font_subset.hpp"

#include <gtest/gtest.h>
#include <hb.h>

#include <map>
#include <set>

#include "../../typeset/tests/font_test_files.hpp"
#include "../../typeset/tests/sfnt_builder.hpp"
#include "font_usage.hpp"
#include "vmr/typeset/fonts/builtin_fonts.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {
namespace {

namespace sfnt = typeset::sfnt;
using typeset::test::ByteVec;

std::span<const std::uint8_t> noto() {
  return typeset::builtin_font_bytes(typeset::kBuiltinFallbackFace);
}

// Finds a glyph's bytes in glyf from two neighbouring loca entries, its start and the start of the
// next glyph. The short form stores offsets halved: entries 10 and 25 mean bytes 20 to 50, a
// length of 30. A glyph without an outline has equal entries and gives an empty range. The face
// must have both tables, and the glyph must be below its glyph count.
std::optional<sfnt::Bytes> outline(const sfnt::Face& face, std::uint16_t glyph) {
  const auto glyf = face.table(sfnt::kTagGlyf);
  const auto loca = face.table(sfnt::kTagLoca);
  const bool long_loca = face.head().index_to_loc_format != 0;
  const auto at = [&](std::uint32_t i) -> std::uint32_t {
    return long_loca ? *sfnt::read_u32(*loca, i * 4) : *sfnt::read_u16(*loca, i * 2) * 2u;
  };
  return sfnt::sub_range(*glyf, at(glyph), at(glyph + 1u) - at(glyph));
}

// A composite glyph is marked by a negative contour count in the first two bytes of its 10-byte
// header. Empty outlines are shorter than that header and are passed over, and the search starts
// at 1 to leave out glyph 0.
std::optional<std::uint16_t> first_composite(const sfnt::Face& face) {
  for (std::uint16_t g = 1; g < face.glyph_count(); ++g) {
    const auto o = outline(face, g);
    if (o && o->size() >= 10 && *sfnt::read_i16(*o, 0) < 0) return g;
  }
  return std::nullopt;
}

TEST(FontSubset, KeepsTheGivenGlyphOrderAndTheOutlines) {
  const auto source = sfnt::Face::parse(noto());
  ASSERT_TRUE(source.has_value());
  const auto composite = first_composite(*source);
  ASSERT_TRUE(composite.has_value());
  const sfnt::CharMap cmap = source->char_map();
  std::vector<GlyphUse> uses;
  for (const char32_t cp : {U'ש', U'ל', U'ו', U'ם'}) uses.push_back({*cmap.glyph_for(cp), cp});
  // Sorted so the letters come in glyph order. The composite and the out-of-range glyph are added
  // afterwards, which fixes the composite's place at 5, after glyph 0 and four letters.
  std::sort(uses.begin(), uses.end());
  uses.push_back({*composite, kNoCodePoint});
  uses.push_back({source->glyph_count(), U'x'});  // beyond the face: left out

  const auto subset = subset_font_for_pdf(noto(), uses);
  ASSERT_TRUE(subset.has_value()) << subset.error();
  EXPECT_EQ(subset->widths.size(), 6u);  // glyph 0, four letters, the composite
  EXPECT_EQ(subset->glyph_map.size(), 6u);
  EXPECT_EQ(subset->glyph_map.at(0), 0);
  EXPECT_FALSE(subset->glyph_map.contains(source->glyph_count()));
  for (std::size_t i = 0; i < 4; ++i) {
    // New numbers follow the list and not the source: the use at index i becomes glyph i + 1,
    // because glyph 0 keeps place 0.
    EXPECT_EQ(subset->glyph_map.at(uses[i].glyph), i + 1);
    EXPECT_EQ(subset->to_unicode.at(static_cast<std::uint16_t>(i + 1)), uses[i].code_point);
  }
  // The composite was listed with kNoCodePoint, so it has a width and a place but no character.
  EXPECT_EQ(subset->to_unicode.size(), 4u);
  EXPECT_EQ(subset->units_per_em, source->head().units_per_em);
  // The name starts with a six-letter tag, so the plus sign is at index 6 and the font's own name
  // starts at 7.
  EXPECT_EQ(subset->base_font.substr(6), "+NotoSerifHebrew-Regular");

  const auto sub = sfnt::Face::parse(subset->font_data);
  ASSERT_TRUE(sub.has_value());
  // Components pulled in by the composite get glyph numbers after the listed ones but no entry in
  // widths or glyph_map, which both stay at 6.
  EXPECT_GT(sub->glyph_count(), 6u);  // the composite's components follow
  for (const auto& [old_id, new_id] : subset->glyph_map) {
    EXPECT_EQ(sub->advance_width(new_id), source->advance_width(old_id));
    EXPECT_FLOAT_EQ(subset->widths[new_id],
                    *source->advance_width(old_id) * (1000.0f / source->head().units_per_em));
    // A composite's bytes differ from the source because the component numbers inside it are
    // rewritten; it is checked separately below.
    if (old_id == *composite) continue;
    const auto a = outline(*source, old_id), b = outline(*sub, new_id);
    ASSERT_TRUE(a && b);
    // The subset's outline may be longer, which leaves room for padding at the end; the source
    // bytes must be its beginning.
    ASSERT_GE(b->size(), a->size());
    EXPECT_TRUE(std::equal(a->begin(), a->end(), b->begin())) << old_id;
  }
  // The composite's components were renumbered into the subset.
  const auto comp = outline(*sub, subset->glyph_map.at(*composite));
  ASSERT_TRUE(comp.has_value());
  // The first component's glyph number is at byte 12, after the 10-byte header and 2 bytes of
  // flags. It must be at least 6, since numbers 0 to 5 belong to the listed glyphs.
  EXPECT_GE(*sfnt::read_u16(*comp, 12), 6u);
  EXPECT_LT(*sfnt::read_u16(*comp, 12), sub->glyph_count());

  // The shaper reads the program too.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(subset->font_data.data()),
                                   static_cast<unsigned>(subset->font_data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // The read-only blob refers to font_data without copying it, so the subset must outlive the
  // face. The face holds its own reference to the blob, and both are released below.
  hb_face_t* face = hb_face_create(blob, 0);
  EXPECT_EQ(hb_face_get_glyph_count(face), sub->glyph_count());
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

// The points of a glyph's outline as a rasteriser draws them (HarfBuzz's
// outline reader), composite glyphs resolved.
std::vector<std::pair<float, float>> outline_points(std::span<const std::uint8_t> font,
                                                    std::uint16_t glyph) {
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb = hb_font_create(face);
  hb_draw_funcs_t* funcs = hb_draw_funcs_create();
  // Serves for both moves and lines, which have the same signature. HarfBuzz hands back the vector
  // given to hb_font_get_glyph_shape as the second argument.
  const auto point = [](hb_draw_funcs_t*, void* out, hb_draw_state_t*, float x, float y, void*) {
    static_cast<std::vector<std::pair<float, float>>*>(out)->emplace_back(x, y);
  };
  hb_draw_funcs_set_move_to_func(funcs, point, nullptr, nullptr);
  hb_draw_funcs_set_line_to_func(funcs, point, nullptr, nullptr);
  // Records the control point as well as the end point, so a curve that moved at its ends but not
  // in its bend would be noticed. TrueType outlines have no cubic curves, so no callback is set
  // for them.
  hb_draw_funcs_set_quadratic_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* out, hb_draw_state_t*, float cx, float cy, float x, float y,
         void*) {
        auto* points = static_cast<std::vector<std::pair<float, float>>*>(out);
        points->emplace_back(cx, cy);
        points->emplace_back(x, y);
      },
      nullptr, nullptr);
  std::vector<std::pair<float, float>> points;
  // A new hb_font_t is scaled to the face's units per em, so the points come out in font units and
  // can be compared directly with the shifts.
  hb_font_get_glyph_shape(hb, glyph, funcs, &points);
  hb_draw_funcs_destroy(funcs);
  hb_font_destroy(hb);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return points;
}

// A mark listed with a shift is a copy of its own: a composite glyph of the
// mark alone whose outline stands moved by the shift, with the mark's advance,
// a side bearing moved with it and the mark's character. Each (glyph,
// character, shift) once; a mark listed only moved is carried as the copy's
// component.
TEST(FontSubset, AMovedMarkIsACopyWhoseOutlineStandsShifted) {
  const auto source = sfnt::Face::parse(noto());
  ASSERT_TRUE(source.has_value());
  const sfnt::CharMap cmap = source->char_map();
  const std::uint16_t alef = *cmap.glyph_for(U'א'), hiriq = *cmap.glyph_for(0x05B4),
                      qamats = *cmap.glyph_for(0x05B8);
  // New numbers in list order: alef 1, hiriq 2, hiriq at (120, -40) 3, its repeat none, hiriq at
  // (-35, 0) 4, moved qamats 5. The plain qamats is listed nowhere and becomes glyph 6 as a
  // component.
  const std::vector<GlyphUse> uses{{alef, U'א'},
                                   {hiriq, 0x05B4},
                                   {hiriq, 0x05B4, 120, -40},
                                   {hiriq, 0x05B4, 120, -40},
                                   {hiriq, 0x05B4, -35, 0},
                                   {qamats, 0x05B8, 0, 250}};
  const auto subset = subset_font_for_pdf(noto(), uses);
  ASSERT_TRUE(subset.has_value()) << subset.error();
  // Glyph 0, alef, hiriq, its two copies, qamats's copy; qamats follows.
  ASSERT_EQ(subset->widths.size(), 6u);
  EXPECT_EQ(subset->glyph_map.at(hiriq), 2);
  // glyph_map points to unmoved glyphs in the list, and qamats is listed just as a moved copy.
  EXPECT_FALSE(subset->glyph_map.contains(qamats));
  for (std::uint16_t id = 2; id < 5; ++id) {
    EXPECT_EQ(subset->to_unicode.at(id), 0x05B4u) << id;
    EXPECT_EQ(subset->widths[id], subset->widths[2]) << id;
  }
  EXPECT_EQ(subset->to_unicode.at(5), 0x05B8u);
  const auto sub = sfnt::Face::parse(subset->font_data);
  ASSERT_TRUE(sub.has_value());
  // Seven glyphs against six widths: the component qamats is in the font but has no code of its
  // own.
  ASSERT_EQ(sub->glyph_count(), 7u);

  struct Copy {
    std::uint16_t id, of;
    float dx, dy;
  };
  for (const Copy& c :
       {Copy{3, hiriq, 120, -40}, Copy{4, hiriq, -35, 0}, Copy{5, qamats, 0, 250}}) {
    // Both outlines are read with components resolved, so the copy's points can be matched one by
    // one with the plain mark's, in the same order.
    const auto moved = outline_points(subset->font_data, c.id);
    const auto plain = outline_points(noto(), c.of);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(moved.size(), plain.size()) << c.id;
    for (std::size_t k = 0; k < plain.size(); ++k) {
      EXPECT_FLOAT_EQ(moved[k].first, plain[k].first + c.dx) << c.id;
      EXPECT_FLOAT_EQ(moved[k].second, plain[k].second + c.dy) << c.id;
    }
    EXPECT_EQ(sub->advance_width(c.id), source->advance_width(c.of));
    // The side bearing is the moved outline's left edge.
    const auto box = outline(*sub, c.id);
    ASSERT_TRUE(box && box->size() >= 10);
    const auto hmtx = sub->table(sfnt::kTagHmtx);
    // An hmtx entry is 4 bytes, the advance and then the side bearing, so glyph 3's bearing is at
    // byte 14. This needs a full entry for each glyph up to the copy. Byte 2 of the outline is
    // xMin, its left edge.
    EXPECT_EQ(*sfnt::read_i16(*hmtx, std::size_t{c.id} * 4 + 2), *sfnt::read_i16(*box, 2));
    EXPECT_EQ(*sfnt::read_i16(*box, 2), *sfnt::read_i16(*outline(*source, c.of), 2) + c.dx);
  }
  // A depth of components one more than the face's.
  const auto maxp = sub->table(sfnt::kTagMaxp);
  // Byte 30 of maxp is the largest component depth. Wrapping a mark in a composite adds one level,
  // and a reader that trusts the field could cut off nested components if it were not raised.
  EXPECT_EQ(*sfnt::read_u16(*maxp, 30), *sfnt::read_u16(*source->table(sfnt::kTagMaxp), 30) + 1u);
}

// A glyph listed again for another character is a copy with a place of its
// own; listed again for the same character, or for none, it is not.
TEST(FontSubset, AGlyphListedForASecondCharacterIsCopied) {
  const auto source = sfnt::Face::parse(noto());
  ASSERT_TRUE(source.has_value());
  const std::uint16_t shin = *source->char_map().glyph_for(U'ש');
  const std::uint16_t lamed = *source->char_map().glyph_for(U'ל');
  // Going down the list, shin takes 1, lamed 2 and shin for "x" 3. The repeats for the same
  // character and the lamed without one add nothing, and lamed for "y" takes 4.
  const std::vector<GlyphUse> uses{{shin, U'ש'}, {lamed, U'ל'},       {shin, U'x'},
                                   {shin, U'ש'}, {lamed, kNoCodePoint}, {shin, U'x'},
                                   {lamed, U'y'}};
  const auto subset = subset_font_for_pdf(noto(), uses);
  ASSERT_TRUE(subset.has_value()) << subset.error();
  // Glyph 0, shin, lamed, shin for "x", lamed for "y".
  ASSERT_EQ(subset->widths.size(), 5u);
  EXPECT_EQ(subset->glyph_map.at(shin), 1);  // the first place
  EXPECT_EQ(subset->glyph_map.at(lamed), 2);
  const std::map<std::uint16_t, std::uint32_t> to_unicode{
      {1, U'ש'}, {2, U'ל'}, {3, U'x'}, {4, U'y'}};
  EXPECT_EQ(subset->to_unicode, to_unicode);
  EXPECT_EQ(subset->widths[3], subset->widths[1]);
  const auto sub = sfnt::Face::parse(subset->font_data);
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->glyph_count(), 5u);
  for (const auto& [copy, first] : {std::pair{3, 1}, std::pair{4, 2}}) {
    const auto a = outline(*sub, static_cast<std::uint16_t>(first));
    const auto b = outline(*sub, static_cast<std::uint16_t>(copy));
    ASSERT_TRUE(a && b);
    // Unlike a moved mark, this copy has the same outline bytes as the first, with both lengths
    // compared too.
    EXPECT_TRUE(std::equal(a->begin(), a->end(), b->begin(), b->end())) << copy;
    EXPECT_EQ(sub->advance_width(static_cast<std::uint16_t>(copy)),
              sub->advance_width(static_cast<std::uint16_t>(first)));
  }
}

TEST(FontSubset, TagFollowsTheGlyphSetAndName) {
  // The two lists differ in one glyph, 9 against 10, with the same characters, so a change of tag
  // must come from the glyph set.
  const std::vector<GlyphUse> a{{5, 0x5D0}, {9, 0x5D1}};
  const std::vector<GlyphUse> b{{5, 0x5D0}, {10, 0x5D1}};
  const auto first = subset_font_for_pdf(noto(), a);
  const auto again = subset_font_for_pdf(noto(), a);
  const auto other = subset_font_for_pdf(noto(), b);
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->base_font, again->base_font);
  // Equal bytes for equal input: the font program must not depend on anything that varies between
  // calls.
  EXPECT_EQ(first->font_data, again->font_data);
  EXPECT_NE(first->base_font.substr(0, 6), other->base_font.substr(0, 6));
  for (const char c : first->base_font.substr(0, 6)) EXPECT_TRUE(c >= 'A' && c <= 'Z');
}

TEST(FontSubset, Failures) {
  // Twelve bytes, enough for a whole sfnt header, so the failure comes from the signature and not
  // from the length.
  const ByteVec garbage{'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(subset_font_for_pdf(garbage, {}).error(),
            "Failed to parse font for subsetting: unknown magic");
  auto zero_upem = typeset::test::tiny_font({U'a'});
  zero_upem.tables["head"] = typeset::test::head_table(0);
  EXPECT_EQ(subset_font_for_pdf(zero_upem.build(), {}).error(),
            "Failed to parse font for subsetting: unitsPerEm is zero");
  const ByteVec otf = typeset::test::read_bytes(typeset::test::kDavidClmOtf);
  ASSERT_FALSE(otf.empty());
  // The message differs from the two above: this font gets through parsing and fails in the
  // subsetting step, having no TrueType outlines.
  EXPECT_EQ(subset_font_for_pdf(otf, {}).error(), "Font subsetting failed: unknown font kind");
  auto bad_loca = typeset::test::tiny_font({U'a'});
  // As short entries these are 0, 200 and 0, so glyph 0 would end at byte 400. The use list can be
  // empty because glyph 0 is kept regardless, and its range is therefore checked.
  bad_loca.tables["loca"] = ByteVec{0, 0, 0, 200, 0, 0};  // glyph 0 runs past glyf
  EXPECT_EQ(subset_font_for_pdf(bad_loca.build(), {}).error(),
            "Font subsetting failed: malformed font");
}

TEST(FontSubset, PostScriptNames) {
  struct Case {
    std::vector<typeset::test::NameEntry> names;
    std::string expected;
  };
  const std::string sixty(60, 'N');
  // Spaces, "!" and Hebrew letters are dropped, while hyphens and underscores stay. A name is cut
  // at 56 characters, and one with nothing left becomes "VMRFont". Entries for another name id,
  // for platform 1 or for encoding 10 are passed over and the search goes on, but platform 7 ends
  // it, so the usable entry after it is not reached.
  const Case cases[] = {
      {{{3, 1, 6, "My Font-Name_2"}}, "MyFont-Name_2"},
      {{{3, 1, 6, sixty}}, std::string(56, 'N')},
      {{{3, 1, 6, "שלום!"}}, "VMRFont"},
      {{{3, 1, 1, "Family only"}}, "VMRFont"},
      {{{1, 0, 6, "MacName"}, {0, 3, 6, "Unicode"}}, "Unicode"},
      {{{3, 10, 6, "Wrong encoding"}, {3, 0, 6, "Symbol"}}, "Symbol"},
      {{{7, 1, 6, "Stops"}, {3, 1, 6, "Never"}}, "VMRFont"},
  };
  for (const Case& c : cases) {
    auto font = typeset::test::tiny_font({U'a'});
    font.tables["name"] = typeset::test::name_table(c.names);
    const auto subset = subset_font_for_pdf(font.build(), {});
    ASSERT_TRUE(subset.has_value());
    // Index 7 skips the six-letter tag and its plus sign.
    EXPECT_EQ(subset->base_font.substr(7), c.expected);
  }
}

TEST(FontSubset, MetricsInThousandthsOfAnEm) {
  auto font = typeset::test::tiny_font({U'a', U'b'});
  // With 2048 units per em each value is scaled by 1000 / 2048 = 0.48828125, so an ascent of 800
  // becomes 390.625.
  font.tables["head"] = typeset::test::head_table(2048);
  font.tables.erase("OS/2");
  // The bytes 0x03 0xE8 are an advance of 1000, which scales to 488.28125.
  font.tables["hmtx"] = ByteVec{0x03, 0xE8, 0, 0};  // one metric: glyphs 1 and 2 repeat it
  font.tables["hhea"] = typeset::test::hhea_table(1);
  // Glyph 1 is listed for two characters, so it takes places 1 and 2, and glyph 2 takes place 3;
  // widths[2] below is the width of glyph 1's copy.
  const std::vector<GlyphUse> uses{{1, 'a'}, {1, 'b'}, {2, 'b'}};
  const auto subset = subset_font_for_pdf(font.build(), uses);
  ASSERT_TRUE(subset.has_value());
  // 700 units scaled: 700 * 0.48828125 = 341.796875. This is the value used when there is no OS/2
  // table to read a cap height from.
  EXPECT_FLOAT_EQ(subset->cap_height, 341.796875f);
  EXPECT_FLOAT_EQ(subset->ascent, 800 * (1000.0f / 2048));
  EXPECT_FLOAT_EQ(subset->descent, -200 * (1000.0f / 2048));
  EXPECT_FLOAT_EQ(subset->bbox[0], -50 * (1000.0f / 2048));
  EXPECT_FLOAT_EQ(subset->widths[2], 1000 * (1000.0f / 2048));
  EXPECT_EQ(subset->to_unicode.at(1), U'a');  // the first character stays

  font.tables.erase("hmtx");
  const auto no_metrics = subset_font_for_pdf(font.build(), uses);
  ASSERT_TRUE(no_metrics.has_value());
  // Without hmtx each width falls back to 500, half an em, already in thousandths and so not
  // scaled again.
  EXPECT_FLOAT_EQ(no_metrics->widths[1], 500);

  auto typo = typeset::test::tiny_font({U'a'});
  // With this OS/2 table the ascent and descent are 700 and -300, in place of the 800 and -200
  // units the font above gave without one.
  typo.tables["OS/2"] = typeset::test::os2_table(96, 400, 0, 0x80, 4);
  const auto with_typo = subset_font_for_pdf(typo.build(), {});
  ASSERT_TRUE(with_typo.has_value());
  EXPECT_FLOAT_EQ(with_typo->ascent, 700);
  EXPECT_FLOAT_EQ(with_typo->descent, -300);
  EXPECT_FLOAT_EQ(with_typo->cap_height, 650);
}

TEST(FontSubset, AFontWithNoUsedGlyphKeepsGlyphZero) {
  const auto subset = subset_font_for_pdf(noto(), {});
  ASSERT_TRUE(subset.has_value());
  EXPECT_EQ(subset->widths.size(), 1u);
  EXPECT_TRUE(subset->to_unicode.empty());
  // An empty map leaves the whole bfrange section out, rather than writing one with a count of
  // zero.
  EXPECT_EQ(write_to_unicode_cmap(subset->to_unicode).find("bfrange"), std::string::npos);
}

TEST(FontSubset, FirstCharacterSeenForAGlyphStays) {
  PdfFontUsage usage;
  usage.mark(7, U'a');
  usage.mark(7, U'b');
  usage.mark(0, U'c');
  EXPECT_EQ(usage.used_glyphs[7], 1);
  EXPECT_EQ(usage.glyph_unicode[7], U'a');
  // Marking glyph 0 leaves no trace, although a character was given for it.
  EXPECT_EQ(usage.used_glyphs[0], 0);
}

// A glyph drawn for a mirrored character other than its first (a parenthesis
// drawn with the other's glyph) gets a second code, once; another character
// keeps the first one's entry, as ever.
TEST(FontSubset, AMirroredSecondCharacterGetsASecondCode) {
  // The marks leave five entries in order: 7, 7 for "(", 8, 9 and 9 for U+2264. The repeated "("
  // and the return to ")" add nothing, and "b" adds nothing for glyph 8 because it is not
  // mirrored.
  PdfFontUsage usage;
  usage.mark(7, U')');
  usage.mark(7, U'(');
  usage.mark(7, U'(');
  usage.mark(7, U')');
  usage.mark(8, U'a');
  usage.mark(8, U'b');
  usage.mark(9, U'[');
  usage.mark(9, 0x2264);  // less-than or equal to, mirrored outside the first blocks
  EXPECT_EQ(usage.glyph_unicode[7], U')');
  const std::set<SubsetCode> seconds{{7, U'(', {}}, {9, 0x2264, {}}};
  EXPECT_EQ(usage.second_codes, seconds);
  ASSERT_EQ(usage.order.size(), 5u);
  EXPECT_EQ(usage.order[1].glyph, 7);
  EXPECT_EQ(usage.order[1].second, U'(');
  EXPECT_EQ(usage.order[2].second, kNoCodePoint);
  // Characters that must not count as mirrored, among them Hebrew points and punctuation and a
  // value far beyond the Unicode range.
  for (const char32_t c : {U'א', U'\u05BC', U'a', U'-', U'\u05BE', char32_t{0xFFFFFFFF}})
    EXPECT_FALSE(mirrored(c)) << static_cast<std::uint32_t>(c);
  for (const char32_t c : {U'(', U'}', U'\u00AB', U'\u0F3A', U'\u2039', U'\u2264', U'\uFF08'})
    EXPECT_TRUE(mirrored(c)) << static_cast<std::uint32_t>(c);
}

TEST(FontSubset, AGlyphFirstSeenDrawingAClusterAloneKeepsItsCharacters) {
  PdfFontUsage usage;
  // The first mark decides: glyph 7 stands for "fi" and a later single "f" does not turn it back,
  // just as glyph 8 stays a single character after "xy".
  usage.mark(7, U'f', "fi");
  usage.mark(7, U'f', "f");
  usage.mark(8, U'a', "a");
  usage.mark(8, U'x', "xy");  // seen before as one character: stays so
  EXPECT_EQ(usage.used_glyphs[7], kGlyphDrawsCluster);
  EXPECT_EQ(usage.cluster_text.at(7), "fi");
  EXPECT_EQ(usage.used_glyphs[8], kGlyphUsed);
  EXPECT_FALSE(usage.cluster_text.contains(8));
}

// Marks split into two stretches at every point and merged in order leave the
// record a walk over all of them in one go leaves.
TEST(FontSubset, StretchesMergedInOrderEqualOneWalk) {
  struct Mark {
    std::uint32_t glyph;
    std::uint32_t character;
    std::string_view cluster;
  };
  // The list mixes the cases where order matters: a glyph seen first without a character, clusters
  // before and after single characters, glyph 0, a number above 16 bits, and brackets drawn in
  // both orders.
  const std::vector<Mark> marks{
      {7, kNoCodePoint, ""}, {7, U'a', ""},     {9, U'f', "fi"}, {9, U'g', "f"},
      {7, U'b', ""},         {3, U'x', "x"},    {3, U'y', "yz"}, {0, U'c', ""},
      {70000, U'd', ""},     {12, U'q', "qr"},  {12, U'p', ""},   {20, U')', ""},
      {20, U'(', ""},        {21, U'(', ""},    {20, U'(', ""},   {21, U')', ""},
      {22, kNoCodePoint, ""}, {22, U']', ""},   {22, U'[', ""},
  };
  PdfFontUsage whole;
  for (const Mark& m : marks) whole.mark(m.glyph, m.character, m.cluster);
  // Runs through marks.size() itself, so the first and the last split leave one stretch empty.
  for (std::size_t split = 0; split <= marks.size(); ++split) {
    FontUsageMarks first, second;
    for (std::size_t i = 0; i < marks.size(); ++i)
      (i < split ? first : second).mark(marks[i].glyph, marks[i].character, marks[i].cluster);
    // The first stretch is sealed and the second is not, so merging is tried in both states. The
    // first must be merged first, because the earliest character wins.
    first.seal();
    PdfFontUsage merged;
    first.merge_into(merged);
    second.merge_into(merged);
    EXPECT_EQ(merged.used_glyphs, whole.used_glyphs) << "split at " << split;
    EXPECT_EQ(merged.glyph_unicode, whole.glyph_unicode) << "split at " << split;
    EXPECT_EQ(merged.cluster_text, whole.cluster_text) << "split at " << split;
    EXPECT_EQ(merged.second_codes, whole.second_codes) << "split at " << split;
    EXPECT_EQ(merged.order.size(), whole.order.size()) << "split at " << split;
  }
}

TEST(ToUnicode, AClusterGivesAllItsCharacters) {
  const std::map<std::uint16_t, std::uint32_t> map{{1, 'f'}, {2, 'a'}};
  const std::map<std::uint16_t, std::string> clusters{{1, "ffi"}, {3, "\xF0\x9D\x84\x9E\xD7\x90"}};
  const std::string cmap = write_to_unicode_cmap(map, clusters);
  // Glyph 1 is in both maps and the cluster wins over its single "f"; glyph 3 has a cluster alone
  // and is still counted, giving three entries in code order. Text is written in UTF-16, so "ffi"
  // becomes 0066 0066 0069.
  EXPECT_NE(cmap.find("3 beginbfrange\n<0001> <0001> <006600660069>\n<0002> <0002> <0061>\n"
                      "<0003> <0003> <D834DD1E05D0>\nendbfrange\n"),
            std::string::npos)
      << cmap;
}

TEST(ToUnicode, BlocksAndSurrogates) {
  std::map<std::uint16_t, std::uint32_t> map;
  // 0xFFFF is the last value that fits one UTF-16 unit. 0x1D11E needs two: less 0x10000 it is
  // 0xD11E, whose upper ten bits 0x34 give D834 and lower ten bits 0x11E give DD1E.
  map[1] = 0xFFFF;
  map[2] = 0x1D11E;
  const std::string small = write_to_unicode_cmap(map);
  EXPECT_EQ(small,
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /VMR-Custom-ToUnicode def\n/CMapType 2 def\n1 begincodespacerange\n"
            "<0000> <FFFF>\nendcodespacerange\n2 beginbfrange\n<0001> <0001> <FFFF>\n"
            "<0002> <0002> <D834DD1E>\nendbfrange\nendcmap\n"
            "CMapName currentdict /CMap defineresource pop\nend\nend\n");
  // Exactly 100 entries, the most one block may hold. The codes 3 to 100 share a character and are
  // still written one by one, not joined into a range.
  for (std::uint16_t i = 3; i <= 100; ++i) map[i] = 0x5D0;
  EXPECT_NE(write_to_unicode_cmap(map).find("100 beginbfrange\n"), std::string::npos);
  // The entry past 100 opens a second block with its own count; code 101 is written as 0065.
  map[101] = 0x5D1;
  const std::string two = write_to_unicode_cmap(map);
  EXPECT_NE(two.find("100 beginbfrange\n"), std::string::npos);
  EXPECT_NE(two.find("endbfrange\n1 beginbfrange\n<0065> <0065> <05D1>\nendbfrange\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vmr::pdf
