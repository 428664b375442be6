/*
 * Exercises the step that turns words of a paragraph into boxes and glue for line breaking, with
 * one RunStyle beside each item. Paragraph holds the text and its per-byte maps and hands out a
 * WordContext; append_word_items then adds each word to that context, which gathers items, styles,
 * fonts, colours and cached font chains. The calls go in text order, since each one appends to
 * what the earlier ones left. The remaining tests call word_run_features, color_palette_index and
 * font_name_index directly.
 */
#include "paragraph/word_items.hpp"

#include <gtest/gtest.h>

#include "feature_tags.hpp"
#include "shaping/feature_lists.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

using core::CharacterFormat;
using core::MasoreticVariant;

// Built on first use and kept for the whole run, so the tests share one store instead of building
// it again.
const FontStore& store() {
  static const FontStore s = build_font_store();
  return s;
}

// A paragraph in Frank Ruhl Libre at 11 pt, right to left, with spans given
// in characters as the document has them.
struct Paragraph {
  // Spans come in characters but the maps are indexed by byte, so both ends are converted first
  // and must lie within the text. In two Hebrew letters, "12" and two more letters, characters 5
  // to 6 become bytes 8 to 10. Where spans overlap, the first one keeps the byte.
  explicit Paragraph(std::string text, std::vector<core::TextSpan> spans = {}) {
    node.text = std::move(text);
    node.spans = std::move(spans);
    style.font_family = "Frank Ruhl Libre";
    chain = font_chain_for_family(store(), "Frank Ruhl Libre");
    levels.assign(node.text.size(), 1);
    span_map.assign(node.text.size(), kNoSpan);
    for (std::size_t i = 0; i < node.spans.size(); ++i) {
      const std::size_t from = *utf8::byte_offset(node.text, node.spans[i].start);
      const std::size_t to = *utf8::byte_offset(node.text, node.spans[i].end);
      for (std::size_t b = from; b < to; ++b)
        if (span_map[b] == kNoSpan) span_map[b] = static_cast<std::uint32_t>(i);
    }
  }

  // The context points at this object's node, style and chain, so the Paragraph must outlive it.
  // The colour and font lists start with the paragraph's own entries, which makes index 0 in
  // either mean "as the paragraph".
  WordContext context() {
    WordContext c;
    c.text = node.text;
    c.levels = levels;
    c.default_level = 1;
    c.span_map = span_map;
    c.paragraph = &node;
    c.style = &style;
    c.font_size = 11;
    c.space_width = 0.28f * 11;
    c.chain = &chain;
    c.primary_face = "Frank Ruhl Libre";
    c.palette = {c.color};
    c.fonts = {"Frank Ruhl Libre"};
    c.primary_font_index = 0;
    return c;
  }

  core::ParagraphNode node;
  core::ParagraphStyle style;
  FontChain chain;
  // One embedding level per byte of text; odd levels run right to left, even ones left to right.
  std::vector<std::uint8_t> levels;
  // For each byte, the index of its span in node.spans, or kNoSpan outside them all.
  std::vector<std::uint32_t> span_map;
};

// Throws when the index is past the end or the item is not a box, so a wrong item sequence fails
// the test instead of reading something else.
const Box& box(const WordContext& c, std::size_t i) {
  return std::get<Box>(c.items.at(i));
}

core::TextSpan span(std::size_t start, std::size_t end, CharacterFormat format) {
  return {start, end, std::move(format)};
}

// A word whose accented letter only the first fallback has: three boxes, the
// middle one in the fallback face and marked so; clusters relative to the
// paragraph; together as wide as the run.
TEST(WordItems, AWordSetInSeveralFacesGivesABoxPerFace) {
  Paragraph p("אמר מוֹדַ֣ע.");
  WordContext c = p.context();
  // The arguments are the word's first byte and the byte past its end, whether glue goes before
  // it, and the byte of the space that glue stands for. The first word takes bytes 0 to 6, so the
  // second starts at 7 with its glue at 6.
  append_word_items(c, 0, 6, false, 0);
  append_word_items(c, 7, p.node.text.size(), true, 6);
  // word 1, glue, then the three pieces of word 2
  ASSERT_EQ(c.items.size(), 5u);
  EXPECT_EQ(c.fonts, (std::vector<std::string>{"Frank Ruhl Libre", "Noto Serif Hebrew"}));
  const std::vector<std::pair<std::string_view, std::uint16_t>> pieces = {
      {"מוֹ", 0}, {"דַ֣", 1}, {"ע.", 0}};
  std::size_t offset = 7;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Box& b = box(c, 2 + i);
    const RunStyle& style = c.run_styles[2 + i];
    EXPECT_EQ(b.text, pieces[i].first) << i;
    EXPECT_EQ(style.offset, offset) << i;
    EXPECT_EQ(style.font_index, pieces[i].second) << i;
    EXPECT_EQ(style.fallback, pieces[i].second == 1 ? 1 : 0) << i;
    // Glyph 0 is a font's missing-glyph shape, so a non-zero id shows that the piece's face really
    // has the character. The cluster bounds show that no glyph strayed into a neighbouring piece.
    for (const ShapedGlyph& g : b.glyphs) {
      EXPECT_GE(g.cluster, offset) << i;
      EXPECT_LT(g.cluster, offset + b.text.size()) << i;
      EXPECT_NE(g.glyph_id, 0u) << i;
    }
    offset += b.text.size();
  }
  EXPECT_EQ(c.run_styles[0].fallback, 0);
}

// A verse whose glyphs outgrow the first block of the paragraph's glyph
// room many times over: every box keeps the glyphs it was given, the same as
// where the room is taken at once.
TEST(WordItems, BoxesKeepTheirGlyphsAsTheParagraphsRoomGrows) {
  const std::string verse = "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ׃ ";
  std::string text;
  for (int i = 0; i < 12; ++i) text += verse;
  Paragraph p(text);
  WordContext growing = p.context();
  // The tiny first block forces the room to grow while earlier boxes already hold glyphs; the
  // other context gets room for four glyphs per byte of text up front and serves as the reference.
  growing.box_glyphs.expect(1);
  WordContext at_once = p.context();
  at_once.box_glyphs.expect(4 * text.size());
  for (WordContext* c : {&growing, &at_once})
    for (std::size_t pos = 0; pos < text.size();) {
      // The verse ends in a space, so the search finds one for the last word too and never returns
      // npos. The next word starts one byte later, which makes pos - 1 the space its glue stands
      // for.
      const std::size_t end = text.find(' ', pos);
      append_word_items(*c, pos, end, pos > 0, pos > 0 ? pos - 1 : 0);
      pos = end + 1;
    }
  ASSERT_EQ(growing.items.size(), at_once.items.size());
  std::size_t glyphs = 0;
  for (std::size_t i = 0; i < growing.items.size(); ++i) {
    if (!std::holds_alternative<Box>(growing.items[i])) continue;
    const Box& a = box(growing, i);
    const Box& b = box(at_once, i);
    EXPECT_EQ(a.text, b.text) << i;
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << i;
    for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
      EXPECT_EQ(a.glyphs[g].glyph_id, b.glyphs[g].glyph_id) << i << " " << g;
      EXPECT_EQ(a.glyphs[g].cluster, b.glyphs[g].cluster) << i << " " << g;
      EXPECT_EQ(a.glyphs[g].x_advance, b.glyphs[g].x_advance) << i << " " << g;
      EXPECT_EQ(a.glyphs[g].y_offset, b.glyphs[g].y_offset) << i << " " << g;
    }
    glyphs += a.glyphs.size();
  }
  // Guards against a comparison that passes because there was hardly anything to compare.
  EXPECT_GT(glyphs, 500u);
}

TEST(WordItems, GlueStandsBetweenWordsOnly) {
  Paragraph p("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");  // shalom olam
  WordContext c = p.context();
  append_word_items(c, 0, 8, false, 0);
  append_word_items(c, 9, 17, true, 8);
  ASSERT_EQ(c.items.size(), 3u);
  ASSERT_EQ(c.run_styles.size(), 3u);
  EXPECT_EQ(box(c, 0).text, p.node.text.substr(0, 8));
  const Glue& glue = std::get<Glue>(c.items[1]);
  // The space is 0.28 x 11 = 3.08 pt wide; it may stretch by 0.3 of that, 0.924 pt, and shrink by
  // 0.2, 0.616 pt.
  EXPECT_FLOAT_EQ(glue.width, 3.08f);
  EXPECT_FLOAT_EQ(glue.stretch, 0.3f * 3.08f);
  EXPECT_FLOAT_EQ(glue.shrink, 0.2f * 3.08f);
  EXPECT_EQ(c.run_styles[1], (RunStyle{8, 11, 0, 0, 400, 1, 0, 0}));
  EXPECT_EQ(c.run_styles[2].offset, 9u);
  // Clusters are made relative to the paragraph text.
  for (const ShapedGlyph& g : box(c, 2).glyphs) {
    EXPECT_GE(g.cluster, 9u);
    EXPECT_LT(g.cluster, 17u);
  }
  // The box is as wide as the same text shaped on its own with the same features: building the
  // item adds nothing to the width.
  EXPECT_EQ(box(c, 0).width, shape_or_estimate_run(p.chain, box(c, 0).text, 11, true,
                                                   typography_features({}, box(c, 0).text))
                                 .width);
}

TEST(WordItems, RunsSplitAtLevelChangesAndSpanBoundaries) {
  Paragraph p(
      "\xD7\x90\xD7\x91"
      "12"
      "\xD7\x92\xD7\x93",
      {span(5, 6, CharacterFormat{})});  // alef bet 1 2 gimel dalet
  // Bytes 4 and 5 are the two digits. The span covers only the last letter and its format is
  // empty, yet the last two letters still come out as separate boxes: a span boundary splits a run
  // even where the look stays the same.
  std::fill(p.levels.begin() + 4, p.levels.begin() + 6, 2);
  WordContext c = p.context();
  append_word_items(c, 0, p.node.text.size(), false, 0);
  ASSERT_EQ(c.items.size(), 4u);
  const std::vector<std::string> texts = {"\xD7\x90\xD7\x91", "12", "\xD7\x92", "\xD7\x93"};
  const std::vector<std::uint32_t> offsets = {0, 4, 6, 8};
  const std::vector<std::uint8_t> levels = {1, 2, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(box(c, i).text, texts[i]) << i;
    EXPECT_EQ(c.run_styles[i].offset, offsets[i]) << i;
    // is_rtl carries the whole embedding level, 2 for the digits, so the direction is in whether
    // it is odd and not in whether it is non-zero.
    EXPECT_EQ(c.run_styles[i].is_rtl, levels[i]) << i;
  }
  // The level-2 digits are shaped left to right: first glyph is "1".
  EXPECT_EQ(box(c, 1).glyphs.front().ch, U'1');
  EXPECT_EQ(box(c, 1).glyphs.front().cluster, 4u);
}

TEST(WordItems, MasoreticVariantsScaleShiftAndRequestTheirFeature) {
  struct Case {
    const char* name;
    CharacterFormat format;
    float size;
    float shift;
    std::string variant_tag;  // "" when none
  };
  const auto variant = [](MasoreticVariant v) {
    CharacterFormat f;
    f.masoretic_variant = v;
    return f;
  };
  CharacterFormat scaled = variant(MasoreticVariant::Rabbatai);
  scaled.font_scale = 2.0f;
  CharacterFormat bad_scale = variant(MasoreticVariant::Rabbatai);
  bad_scale.font_scale = -1.0f;
  CharacterFormat shifted = variant(MasoreticVariant::Teluyah);
  shifted.baseline_shift_pt = 3.0f;
  CharacterFormat nan_shift = variant(MasoreticVariant::Teluyah);
  nan_shift.baseline_shift_pt = std::numeric_limits<float>::quiet_NaN();
  CharacterFormat sized;
  sized.font_size_pt = 20.0f;
  CharacterFormat bad_size;
  bad_size.font_size_pt = std::numeric_limits<float>::infinity();
  // Sizes start from the paragraph's 11 pt: Rabbatai gives 1.3 x 11 = 14.3, Zeira and Teluyah 0.72
  // x 11 = 7.92, and Teluyah's shift equals 0.38 x 11 = 4.18. A span's own scale or shift replaces
  // the variant's even when unusable: scale 2 gives 22 and not 28.6, scale -1 gives 11, and a NaN
  // shift gives 0, not 4.18.
  const std::vector<Case> cases = {
      {"Rabbatai", variant(MasoreticVariant::Rabbatai), 14.3f, 0, "titl"},
      {"Zeira", variant(MasoreticVariant::Zeira), 7.92f, 0, "smcp"},
      {"Teluyah", variant(MasoreticVariant::Teluyah), 7.92f, 4.18f, "sups"},
      {"Regular", variant(MasoreticVariant::Regular), 11, 0, ""},
      {"scale replaces the variant's", scaled, 22, 0, "titl"},
      {"unusable scale still replaces it", bad_scale, 11, 0, "titl"},
      {"explicit shift", shifted, 7.92f, 3, "sups"},
      {"non-finite shift", nan_shift, 7.92f, 0, "sups"},
      {"span size", sized, 20, 0, ""},
      {"non-finite span size", bad_size, 11, 0, ""},
  };
  const std::string letter = "\xD7\x92";  // gimel
  const FontChain chain = font_chain_for_family(store(), "Frank Ruhl Libre");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paragraph p(letter, {span(0, 1, c.format)});
    WordContext ctx = p.context();
    append_word_items(ctx, 0, letter.size(), false, 0);
    ASSERT_EQ(ctx.items.size(), 1u);
    EXPECT_FLOAT_EQ(ctx.run_styles[0].font_size, c.size);
    // Shaping the letter alone at the expected size gives the y offset the font itself asks for;
    // the shift must come on top of that and not replace it.
    const ShapedRun plain = shape_run(*chain.primary->shaping, letter, c.size, true, {});
    ASSERT_EQ(box(ctx, 0).glyphs.size(), plain.glyphs.size());
    EXPECT_FLOAT_EQ(box(ctx, 0).glyphs[0].y_offset, plain.glyphs[0].y_offset + c.shift);
    const std::string list =
        test::feature_tags(word_run_features(ctx, &p.node.spans[0].format, letter));
    EXPECT_EQ(list, c.variant_tag.empty() ? "calt" : "calt " + c.variant_tag);
  }
}

TEST(WordItems, FeaturesComeFromSettingsStylePatchesVariantAndSpan) {
  CharacterFormat format;
  format.masoretic_variant = MasoreticVariant::Zeira;
  // OpenType tags have four characters, so "toolong" cannot be one and is missing from the
  // expected list.
  format.opentype_features = core::FeatureSettings{{"liga", 1}, {"toolong", 1}};
  Paragraph p("\xD7\x90\xD6\xA2", {span(0, 2, format)});  // alef with atnah hafukh (U+05A2)
  p.style.opentype_features = core::FeatureSettings{{"liga", 0}};
  core::StylePatch patch;
  patch.opentype_features = core::FeatureSettings{{"kern", 0}};
  p.node.style_patches = {core::StylePatch{}, patch};
  TypographySettings settings;
  settings.opentype_features = {{"salt", 1}};
  WordContext c = p.context();
  c.typography = &settings;
  // Order matters in this list: salt from the settings, liga=0 from the style, kern=0 from the
  // patch, smcp from the variant and liga from the span. Both liga entries stay, the span's after
  // the style's, and the empty first patch adds nothing.
  EXPECT_EQ(test::feature_tags(word_run_features(c, &p.node.spans[0].format, p.node.text)),
            "calt ss01 ss04 ss02 salt liga=0 kern=0 smcp liga");
  c.typography = nullptr;
  EXPECT_EQ(test::feature_tags(word_run_features(c, nullptr, "\xD7\x90")), "calt liga=0 kern=0");
}

TEST(WordItems, SpanFamilyAndWeightPickTheirOwnChain) {
  CharacterFormat rashi;
  rashi.font_family = "Rashi";
  CharacterFormat bold;
  bold.font_weight = 700;
  CharacterFormat same;
  same.font_family = "Vilna";
  const std::string a = "\xD7\x90";
  Paragraph p(a + a + a, {span(0, 1, rashi), span(1, 2, bold), span(2, 3, same)});
  WordContext c = p.context();
  append_word_items(c, 0, p.node.text.size(), false, 0);
  ASSERT_EQ(c.items.size(), 3u);
  EXPECT_EQ(c.fonts, (std::vector<std::string>{"Frank Ruhl Libre", "Noto Rashi Hebrew",
                                               "Frank Ruhl Libre Bold"}));
  EXPECT_EQ(c.run_styles[0].font_index, 1);
  EXPECT_EQ(c.run_styles[1].font_index, 2);
  EXPECT_EQ(c.run_styles[1].weight, 700);
  EXPECT_EQ(c.run_styles[2].font_index, 0);  // Vilna resolves to the paragraph face
  // Only the two faces that differ from the paragraph's are cached; the third span resolves to the
  // paragraph's own face and reuses the context's chain.
  EXPECT_EQ(c.chain_cache.size(), 2u);
  EXPECT_TRUE(c.chain_cache.contains("Noto Rashi Hebrew"));
  EXPECT_TRUE(c.chain_cache.contains("Frank Ruhl Libre Bold"));
}

TEST(WordItems, FallbackAndEstimatedRunsNameTheirFace) {
  Paragraph p("\xD7\x91\xD6\x96");  // bet with tipcha
  WordContext c = p.context();
  append_word_items(c, 0, p.node.text.size(), false, 0);
  EXPECT_EQ(c.fonts.at(c.run_styles[0].font_index), "Noto Serif Hebrew");

  WordContext bare = p.context();
  // With no chain the width is estimated: the letter counts 0.55 x 11 = 6.05 pt, the accent adds
  // nothing, and there is no face to name.
  bare.chain = nullptr;
  append_word_items(bare, 0, p.node.text.size(), false, 0);
  EXPECT_EQ(bare.run_styles[0].font_index, kNoFontIndex);
  EXPECT_FLOAT_EQ(box(bare, 0).width, 0.55f * 11);
}

TEST(WordItems, GlueTakesTheLookOfTheSpanAtTheSpace) {
  CharacterFormat format;
  format.color = core::Rgb{1, 0, 0};
  format.font_weight = 700;
  format.underline = true;
  Paragraph p("a b", {span(1, 2, format)});
  // Level 0 on the space alone shows that glue takes its level from its own byte, while the
  // letters around it stay at 1.
  p.levels[1] = 0;
  WordContext c = p.context();
  append_word_items(c, 2, 3, true, 1);
  ASSERT_EQ(c.items.size(), 2u);
  // Red joins the palette as entry 1, and the glue also takes weight 700, level 0 and the
  // underline from the span. The "b" after it lies outside the span and returns to colour 0
  // without underline.
  EXPECT_EQ(c.run_styles[0], (RunStyle{1, 11, 0, 1, 700, 0, 1, 0}));
  EXPECT_EQ(c.palette.size(), 2u);
  EXPECT_EQ(c.run_styles[1].color_index, 0);
  EXPECT_EQ(c.run_styles[1].underline, 0);
}

// Both lookups return the position of an equal entry or append a new one. Colours match on kind as
// well as value, so CMYK black and RGB black are two entries, and a spot colour at another tint is
// a third.
TEST(WordItems, PaletteAndFontListIndexes) {
  std::vector<core::Color> palette;
  EXPECT_EQ(color_palette_index(palette, core::DeviceCmyk{0, 0, 0, 1}), 0);
  EXPECT_EQ(color_palette_index(palette, core::Rgb{0, 0, 0}), 1);
  EXPECT_EQ(color_palette_index(palette, core::DeviceCmyk{0, 0, 0, 1}), 0);
  EXPECT_EQ(color_palette_index(palette, core::Spot{"Gold", 0.5f, {0, 0.2f, 0.6f, 0}}), 2);
  EXPECT_EQ(color_palette_index(palette, core::Spot{"Gold", 0.5f, {0, 0.2f, 0.6f, 0}}), 2);
  EXPECT_EQ(color_palette_index(palette, core::Spot{"Gold", 0.6f, {0, 0.2f, 0.6f, 0}}), 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(color_palette_index(palette, core::Rgb{nan, 0, 0}), 4);
  EXPECT_EQ(color_palette_index(palette, core::Rgb{nan, 0, 0}), 5);  // NaN never matches
  std::vector<core::Color> full(70000, core::Rgb{0, 0, 0.5f});
  // The new colour would stand at index 70000, too high to be returned, so the result is 0, the
  // paragraph's colour in a real context. The list still grows by one.
  EXPECT_EQ(color_palette_index(full, core::Rgb{1, 1, 1}), 0);
  EXPECT_EQ(full.size(), 70001u);

  std::vector<std::string> fonts;
  EXPECT_EQ(font_name_index(fonts, std::nullopt), kNoFontIndex);
  EXPECT_EQ(font_name_index(fonts, "A"), 0);
  EXPECT_EQ(font_name_index(fonts, "B"), 1);
  EXPECT_EQ(font_name_index(fonts, "A"), 0);
  EXPECT_TRUE(fonts.size() == 2);
  std::vector<std::string> many(0xFFFF, "x");
  // With 65535 names already listed, a new one gets no index and its run counts as having no named
  // face.
  EXPECT_EQ(font_name_index(many, "new"), kNoFontIndex);
}

}  // namespace
}  // namespace vmr::typeset
