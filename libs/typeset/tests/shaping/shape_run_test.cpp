/*
 * Checks how text becomes positioned glyphs: the choice of a face for each cluster, the shaping in
 * that face, the estimate used when there is no face, and the feature lists sent to the shaper.
 * Some tests use the built-in fonts through a shared store; others build tiny fonts whose
 * character sets are known exactly, so the expected face follows from the lists alone. In a mixed
 * run the pieces tell which bytes each face set; otherwise the run's own face_used speaks for the
 * whole text. Clusters are byte offsets into the UTF-8 text throughout.
 */
#include "vmr/typeset/shaping/shape_run.hpp"

#include <gtest/gtest.h>

#include "feature_tags.hpp"
#include "font_test_files.hpp"
#include "sfnt_builder.hpp"
#include "shaping/feature_lists.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/font_probe.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {
namespace {

// Built on first use and then kept for the life of the process, so tests that need the built-in
// fonts share one store.
const FontStore& store() {
  static const FontStore s = build_font_store();
  return s;
}

// Bereshit with tipcha (U+0596) and a meteg: the body face has the letters
// and points but no cantillation.
const std::string kCantillatedWord =
    "\xD7\x91\xD6\xBC\xD6\xB0\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD6\x96"
    "\xD7\x99\xD7\xAA";

// Makes a font with just the given code points and runs it through the normal font probe, so the
// entry is formed the way a font file's would be. Glyphs are on a 1000-unit em: an advance of 500
// is 5 points at size 10.
ChainEntry entry_for(const std::vector<char32_t>& cps, std::uint16_t advance = 500) {
  auto probed = probe_font_file(test::tiny_font(cps, "Tiny", advance).build(), "");
  EXPECT_TRUE(probed.has_value());
  EXPECT_NE(probed->face->shaping, nullptr);
  return ChainEntry{probed->face, probed->face->shaping};
}

TEST(ShapeRun, CantillatedWordMovesOnlyTheClusterTheBodyFaceLacks) {
  const FontChain chain = font_chain_for_family(store(), "Frank Ruhl Libre");
  ASSERT_TRUE(chain.primary.has_value());
  // These two counts are the premise of the test: the body face lacks something in the word, while
  // the first fallback could set the whole of it. Even so, only one cluster should move.
  EXPECT_GT(count_missing_chars(*chain.primary->shaping, kCantillatedWord), 0u);
  EXPECT_EQ(count_missing_chars(*chain.fallbacks[0].shaping, kCantillatedWord), 0u);

  const ShapedRun run = shape_or_estimate_run(chain, kCantillatedWord, 11, true, {});
  // bet-dagesh-sheva, resh-tsere, alef | shin-dot-hiriq-tipcha | yod, tav
  const FaceUsed body{FaceUsed::Kind::Primary, 0}, first{FaceUsed::Kind::Fallback, 0};
  ASSERT_EQ(run.pieces.size(), 3u);
  // The glyph count and width are copied from the piece itself, so this line checks the byte
  // range, the first glyph and the face; the loop below checks the rest. The range ends at 12
  // because bet with two points takes 6 bytes, resh with tsere 4 and alef 2.
  EXPECT_EQ(run.pieces[0], (FacePiece{0, 12, 0, run.pieces[0].glyph_count, run.pieces[0].width, body}));
  EXPECT_EQ(run.pieces[1].start, 12u);
  // Shin, its dot, hiriq and tipcha take two bytes each: 12 + 8 = 20.
  EXPECT_EQ(run.pieces[1].end, 20u);
  EXPECT_EQ(run.pieces[1].face_used, first);
  EXPECT_EQ(run.pieces[2].start, 20u);
  EXPECT_EQ(run.pieces[2].face_used, body);
  // Each piece is what its face alone makes of its text.
  float width = 0;
  for (const FacePiece& p : run.pieces) {
    const ShapingFace& face =
        p.face_used == body ? *chain.primary->shaping : *chain.fallbacks[0].shaping;
    ShapedRun alone = shape_run(face, std::string_view(kCantillatedWord).substr(p.start, p.end - p.start),
                                11, true, {});
    // Shaping the substring numbers its clusters from zero, so the piece's start is added to make
    // them offsets into the whole word. For the shin cluster that adds 12.
    for (ShapedGlyph& g : alone.glyphs) g.cluster += p.start;
    EXPECT_EQ(std::vector<ShapedGlyph>(run.glyphs.begin() + p.first_glyph,
                                       run.glyphs.begin() + p.first_glyph + p.glyph_count),
              alone.glyphs);
    EXPECT_FLOAT_EQ(p.width, alone.width);
    width += alone.width;
  }
  EXPECT_FLOAT_EQ(run.width, width);
  EXPECT_TRUE(run.rtl);
  EXPECT_EQ(run.font_size, 11);
  for (const ShapedGlyph& g : run.glyphs) EXPECT_NE(g.glyph_id, 0u);

  // Without the cantillation mark the body face has everything.
  std::string pointed = kCantillatedWord;
  // The mark takes two bytes in UTF-8, and both must go to leave valid text.
  pointed.erase(pointed.find("\xD6\x96"), 2);
  const ShapedRun plain = shape_or_estimate_run(chain, pointed, 11, true, {});
  EXPECT_EQ(plain.face_used.kind, FaceUsed::Kind::Primary);
  // A run set in a single face has no pieces, so callers must read face_used in that case.
  EXPECT_TRUE(plain.pieces.empty());
}

TEST(ShapeRun, LatinInTheCommentaryFaceFallsBackToTheGeneralFace) {
  const FontChain chain = font_chain_for_family(store(), "Rashi");
  ASSERT_EQ(chain.fallbacks.size(), 2u);
  // Neither the primary nor the first fallback has any Latin letter of the word, which is why the
  // run below ends up in the fallback at index 1.
  EXPECT_EQ(count_missing_chars(*chain.primary->shaping, "Hello"), 5u);
  EXPECT_EQ(count_missing_chars(*chain.fallbacks[0].shaping, "Hello"), 5u);
  EXPECT_EQ(count_missing_chars(*chain.fallbacks[1].shaping, "Hello"), 0u);
  const ShapedRun run = shape_or_estimate_run(chain, "Hello", 10, false, {});
  EXPECT_EQ(run.face_used, (FaceUsed{FaceUsed::Kind::Fallback, 1}));
  ASSERT_EQ(run.glyphs.size(), 5u);
  EXPECT_EQ(run.glyphs[0].ch, U'H');
  EXPECT_EQ(run.glyphs[4].cluster, 4u);
  EXPECT_GT(run.width, 0);
}

// The face each character of a run is set in, in the text's order.
std::vector<FaceUsed> faces_by_character(const ShapedRun& run, std::string_view text) {
  std::vector<FaceUsed> out;
  // Steps by whole characters, so a multi-byte character yields one entry in the result.
  for (std::size_t pos = 0; pos < text.size(); pos += utf8::decode(text, pos).length) {
    FaceUsed used = run.face_used;
    for (const FacePiece& p : run.pieces)
      if (pos >= p.start && pos < p.end) used = p.face_used;
    out.push_back(used);
  }
  return out;
}

TEST(ShapeRun, EachCharacterComesFromTheFirstFaceThatHasIt) {
  // While this object lives the machine's fonts are out of the search. Otherwise an installed font
  // could supply the letters that the test faces lack, and the outcome would depend on the
  // machine.
  const test::SystemFacesOff no_system_faces;
  const std::string text = "abc";
  const ChainEntry a = entry_for({U'a'});
  const ChainEntry ab = entry_for({U'a', U'b'});
  const ChainEntry abc = entry_for({U'a', U'b', U'c'});
  const FaceUsed primary{FaceUsed::Kind::Primary, 0}, first{FaceUsed::Kind::Fallback, 0},
      second{FaceUsed::Kind::Fallback, 1};
  struct Case {
    const char* name;
    // Empty for a chain without a primary face, which has to work with its fallbacks alone.
    std::optional<ChainEntry> primary;
    std::vector<ChainEntry> fallbacks;
    std::vector<FaceUsed> faces;
  };
  // With primary "a" and fallbacks "ab" then "abc", the letter b comes from the first fallback
  // although the second has it too. With the fallbacks swapped, "abc" comes first and takes both b
  // and c.
  const std::vector<Case> cases = {
      {"each from the first that has it", a, {ab, abc}, {primary, first, second}},
      {"the primary keeps what it has", ab, {abc, abc}, {primary, primary, first}},
      {"a later fallback only for what earlier ones lack", a, {abc, ab}, {primary, first, first}},
      {"no face has it: the primary's glyph 0", a, {}, {primary, primary, primary}},
      {"no primary: the first fallback that has it", std::nullopt, {ab, abc}, {first, first, second}},
  };
  for (const Case& c : cases) {
    const FontChain chain{c.primary, c.fallbacks, nullptr};
    EXPECT_EQ(faces_by_character(shape_or_estimate_run(chain, text, 10, false, {}), text), c.faces)
        << c.name;
  }
  const FontChain none;
  // Estimation is for a chain with no face whatever. Where a primary exists but lacks a character,
  // the case above shows that the run stays with it and uses glyph 0.
  EXPECT_EQ(shape_or_estimate_run(none, text, 10, false, {}).face_used.kind,
            FaceUsed::Kind::Estimated);
  const ShapedRun empty = shape_or_estimate_run(none, "", 9, true, {});
  EXPECT_TRUE(empty.glyphs.empty());
  // Empty text is not estimated even though the chain has no face: it reports the primary kind,
  // and the size and direction are carried over from the arguments.
  EXPECT_EQ(empty.face_used.kind, FaceUsed::Kind::Primary);
  EXPECT_EQ(empty.font_size, 9);
  EXPECT_TRUE(empty.rtl);
}

TEST(ShapeRun, ClustersMoveWholeAndMarksFollowTheirLetter) {
  // Keeps the machine's fonts from taking the cluster, so that the three small faces below decide
  // the result.
  const test::SystemFacesOff no_system_faces;
  // alef with qamats and a cantillation mark; the body face lacks the mark.
  const std::string text = "\xD7\x90\xD6\xB8\xD6\x91\xD7\x91";  // א ָ ֑ ב
  const ChainEntry letters = entry_for({0x05D0, 0x05D1, 0x05B8});
  const ChainEntry marks = entry_for({0x05D0, 0x05B8, 0x0591});
  // Has the mark but not the letter, so it can never take the cluster whole.
  const ChainEntry mark_only = entry_for({0x0591});
  const FaceUsed primary{FaceUsed::Kind::Primary, 0}, first{FaceUsed::Kind::Fallback, 0},
      second{FaceUsed::Kind::Fallback, 1};
  struct Case {
    const char* name;
    std::vector<ChainEntry> fallbacks;
    std::vector<FaceUsed> faces;  // alef, qamats, etnahta, bet
  };
  // A face holding the complete cluster wins over chain order, so the second fallback beats a
  // first one that has just the mark. Only when no face has the whole cluster is it split, and
  // then alef and qamats stay with the primary. Bet is a cluster of its own and does not move in
  // any row.
  const std::vector<Case> cases = {
      {"the cluster goes whole to the face that has it all", {marks}, {first, first, first, primary}},
      {"a later face with it all beats an earlier one with part", {mark_only, marks},
       {second, second, second, primary}},
      {"no face has it whole: the mark alone moves", {mark_only}, {primary, primary, first, primary}},
  };
  for (const Case& c : cases) {
    const FontChain chain{letters, c.fallbacks, nullptr};
    const ShapedRun run = shape_or_estimate_run(chain, text, 10, true, {});
    EXPECT_EQ(faces_by_character(run, text), c.faces) << c.name;
    // Each character is present in some face of its row, so glyph 0 would mean that one was sent
    // to a face lacking it.
    for (const ShapedGlyph& g : run.glyphs) EXPECT_NE(g.glyph_id, 0u) << c.name;
  }
}

TEST(ShapeRun, MissingCountsSkipWhiteSpaceAndControls) {
  const ChainEntry face = entry_for({U'a'});
  // Besides the letter a, the text holds a space, a tab, U+00A0, U+0085, U+2003, U+3000 and a
  // delete character. The font maps none of these, yet they are not counted, so they cannot by
  // themselves make a face look incomplete.
  EXPECT_EQ(count_missing_chars(*face.shaping, "a a\t\xC2\xA0\xC2\x85\xE2\x80\x83\xE3\x80\x80\x7F"),
            0u);
  // The letter b and alef are both missing; the count is of characters, so the two bytes of alef
  // add one.
  EXPECT_EQ(count_missing_chars(*face.shaping, "ab\xD7\x90"), 2u);
}

TEST(ShapeRun, EstimatesAdvancesWithoutAFace) {
  // shin, shin dot, qamats, maqaf, paseq, sof pasuq, nun hafukha, space, a, A, digit
  const std::string text = "\xD7\xA9\xD7\x81\xD6\xB8\xD6\xBE\xD7\x80\xD7\x83\xD7\x86 aA1";
  const ShapedRun run = estimate_run_advances(text, 10, true);
  // At size 10 each value is ten times the character's share of the size: 0.55 for a Hebrew
  // letter, 0 for a mark, 0.28 for a space, 0.45 and 0.6 for a small and a capital Latin letter,
  // 0.5 for a digit.
  const std::vector<float> advances = {5.5f, 0, 0, 4, 2.5f, 4, 5.5f, 2.8f, 4.5f, 6, 5};
  ASSERT_EQ(run.glyphs.size(), advances.size());
  float width = 0;
  for (std::size_t i = 0; i < advances.size(); ++i) {
    EXPECT_FLOAT_EQ(run.glyphs[i].x_advance, advances[i]) << i;
    // With no font there is no glyph number, so the code point takes its place. Such an id must
    // not be looked up in a face.
    EXPECT_EQ(run.glyphs[i].glyph_id, run.glyphs[i].ch);
    width += run.glyphs[i].x_advance;
  }
  EXPECT_EQ(run.glyphs[0].ch, 0x05E9u);
  EXPECT_EQ(run.glyphs[1].cluster, 2u);
  // Seven two-byte characters come before the space, hence 14. Clusters rise with the glyph index
  // although the run is right to left: estimated glyphs keep the order of the text.
  EXPECT_EQ(run.glyphs[7].cluster, 14u);
  EXPECT_FLOAT_EQ(run.width, width);
  EXPECT_EQ(run.face_used.kind, FaceUsed::Kind::Estimated);
  EXPECT_TRUE(run.rtl);
}

TEST(ShapeRun, NunHafukhaWithoutAdvanceTakesItsShare) {
  // Both glyphs have an advance of zero, so any width in the result comes from the substitute.
  const ChainEntry face = entry_for({0x05C6, 0x05D0}, 0);
  const ShapedRun run = shape_run(*face.shaping, "\xD7\x86\xD7\x90", 12, false, {});
  ASSERT_EQ(run.glyphs.size(), 2u);
  EXPECT_EQ(run.glyphs[0].ch, 0x05C6u);
  // Nun hafukha gets 0.55 of the size, 6.6 points at size 12, instead of collapsing to nothing.
  // Alef below keeps its zero, so the substitute does not extend to other letters.
  EXPECT_FLOAT_EQ(run.glyphs[0].x_advance, 0.55f * 12);
  EXPECT_EQ(run.glyphs[1].x_advance, 0);
  EXPECT_FLOAT_EQ(run.width, 0.55f * 12);
}

TEST(ShapeRun, GlyphsComeLeftToRightWithClustersAndCharacters) {
  const FontChain chain = font_chain_for_family(store(), "Frank Ruhl Libre");
  const std::string text = "\xD7\x90\xD7\x91";  // alef bet
  const ShapedRun rtl = shape_run(*chain.primary->shaping, text, 10, true, {});
  ASSERT_EQ(rtl.glyphs.size(), 2u);
  // Glyphs run from left to right on the page, so in a right to left run the last letter comes
  // first. Its cluster is 2, the byte where bet starts.
  EXPECT_EQ(rtl.glyphs[0].ch, 0x05D1u);
  EXPECT_EQ(rtl.glyphs[0].cluster, 2u);
  EXPECT_EQ(rtl.glyphs[1].ch, 0x05D0u);
  EXPECT_EQ(rtl.glyphs[0].glyph_id, *chain.primary->shaping->glyph_for(0x05D1));
  // The direction comes from the argument, not from the script: Hebrew shaped as left to right
  // keeps the order of the text.
  const ShapedRun ltr = shape_run(*chain.primary->shaping, text, 10, false, {});
  EXPECT_EQ(ltr.glyphs[0].ch, 0x05D0u);
  EXPECT_EQ(ltr.glyphs[1].cluster, 2u);
  EXPECT_FLOAT_EQ(ltr.width, ltr.glyphs[0].x_advance + ltr.glyphs[1].x_advance);
}

TEST(ShapeRun, LongMarkRunIsShapedInPiecesAndLosesNothing) {
  // Alef, 600 marks without a letter of their own, bet: shaped in pieces of
  // at most 256 marks, yet every character keeps its glyph and the glyphs
  // stay in visual order.
  const FontChain chain = font_chain_for_family(store(), "Noto Serif Hebrew");
  std::string text = "\xD7\x90";
  // Even steps append sheva and odd ones etnahta, 300 of each, so a mark lost or doubled at a
  // joint between pieces shows up in the counts below.
  for (int i = 0; i < 600; ++i) utf8::append(text, i % 2 ? 0x0591 : 0x05B0);
  text += "\xD7\x91";
  const ShapedRun run = shape_run(*chain.primary->shaping, text, 11, true, {});
  // The 600 marks plus alef and bet.
  ASSERT_EQ(run.glyphs.size(), 602u);
  EXPECT_EQ(run.glyphs.front().ch, 0x05D1u);
  EXPECT_EQ(run.glyphs.back().cluster, 0u);
  std::size_t sheva = 0, etnahta = 0;
  float width = 0;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    if (i > 0) {
      // In a right to left run the clusters may repeat but must not rise from left to right.
      // Pieces joined in the wrong order would break this at their seams.
      EXPECT_LE(run.glyphs[i].cluster, run.glyphs[i - 1].cluster) << "glyph " << i;
    }
    sheva += run.glyphs[i].ch == 0x05B0;
    etnahta += run.glyphs[i].ch == 0x0591;
    width += run.glyphs[i].x_advance;
  }
  EXPECT_EQ(sheva, 300u);
  EXPECT_EQ(etnahta, 300u);
  EXPECT_FLOAT_EQ(run.width, width);
}

TEST(ShapeRun, RequestsMergeIntoTheBaseFeatureList) {
  // Later requests win over earlier ones for the same tag: liga is turned off and then on again,
  // and ss01 goes from 1 to 3. Tags from the base list keep their place there, while ss01, which
  // is not in it, is added once at the end.
  const std::vector<FeatureRequest> requests = {
      {feature_tag("liga"), 0, 0, 0xFFFFFFFF}, {feature_tag("ss01"), 1, 0, 0xFFFFFFFF},
      {feature_tag("kern"), 0, 2, 5},          {feature_tag("liga"), 1, 0, 0xFFFFFFFF},
      {feature_tag("ss01"), 3, 0, 0xFFFFFFFF},
  };
  const auto merged = merge_with_base_features(requests);
  EXPECT_EQ(test::feature_tags(merged), "kern=0 liga mark mkmk ccmp calt ss01=3");
  // A request replaces the base entry's range as well as its value, so kerning is off for bytes 2
  // to 5 rather than for the whole run.
  EXPECT_EQ(merged[0].start, 2u);
  EXPECT_EQ(merged[0].end, 5u);
  EXPECT_EQ(test::feature_tags(merge_with_base_features({})), "kern liga mark mkmk ccmp calt");
}

TEST(ShapeRun, LigaturesFollowTheRequestedFeature) {
  const auto shaping = ShapingFace::create(
      std::make_shared<const std::vector<std::uint8_t>>(test::read_bytes(test::kDejaVuSans)));
  ASSERT_NE(shaping, nullptr);
  // The largest 32-bit value as the end makes the request cover the run whatever its length.
  const std::vector<FeatureRequest> off = {{feature_tag("liga"), 0, 0, 0xFFFFFFFF}};
  // With the default features this font joins f and i into one glyph. That is what gives the test
  // with liga off its meaning.
  EXPECT_EQ(shape_run(*shaping, "fi", 10, false, {}).glyphs.size(), 1u);
  const ShapedRun split = shape_run(*shaping, "fi", 10, false, off);
  ASSERT_EQ(split.glyphs.size(), 2u);
  // Once split, the second glyph reports its own character instead of the first one of a ligature.
  EXPECT_EQ(split.glyphs[1].ch, U'i');
}

TEST(RunFeatures, TypographySettingsAddFeaturesForTheMarksPresent) {
  struct Case {
    const char* name;
    TypographySettings settings;
    std::string text;
    std::string tags;
  };
  TypographySettings defaults;
  TypographySettings no_calt;
  no_calt.contextual_alternates = false;
  TypographySettings no_cantillation;
  no_cantillation.cantillation_alternates = false;
  // Set on purpose together with the switch above: the expected list for this case is calt alone,
  // so turning cantillation off also overrules always_ss02.
  no_cantillation.always_ss02 = true;
  TypographySettings ss02;
  ss02.always_ss02 = true;
  TypographySettings no_nun;
  no_nun.nun_hafukha_alternate = false;
  TypographySettings extra;
  // A tag must have four characters, so "abcde" and "ss" are dropped while the valid ones around
  // them stay. A value of 0 is a real request, to turn liga off, and is kept.
  extra.opentype_features = {{"liga", 0}, {"abcde", 1}, {"ss", 1}, {"salt", 2}};
  // The order of the tags is checked as well as their presence: calt first, then ss01 and ss04,
  // then ss02, and the document's own features after calt. A mark found in both sets, such as
  // U+05A2, adds the features of both, each tag once.
  const std::vector<Case> cases = {
      {"plain", defaults, "\xD7\x90", "calt"},
      {"pashta U+0599 is in no set", defaults, "\xD7\x90\xD6\x99", "calt"},
      {"segol U+0592", defaults, "\xD7\x90\xD6\x92", "calt ss01 ss04"},
      {"U+05A2 in both sets", defaults, "\xD7\x90\xD6\xA2", "calt ss01 ss04 ss02"},
      {"geresh U+059C", defaults, "\xD6\x9C", "calt ss02"},
      // U+05D2 lies 64 past segol and U+0552 before the marks' block.
      {"letters outside the marks' block", defaults, "\xD7\x92\xD5\x92\xD7\x9C", "calt"},
      {"segol after an ill-formed byte", defaults, "\xE0\xD6\x92", "calt ss01 ss04"},
      {"lead bytes without their second byte", defaults, "\xD6" "A\xD7", "calt"},
      {"always ss02", ss02, "a", "calt ss02"},
      {"cantillation off", no_cantillation, "\xD6\xA2", "calt"},
      {"nun hafukha", defaults, "\xD7\x86", "calt ss05"},
      {"nun hafukha off", no_nun, "\xD7\x86", "calt"},
      {"no calt", no_calt, "a", ""},
      {"extra settings, bad tags skipped", extra, "a", "calt liga=0 salt=2"},
  };
  for (const Case& c : cases) {
    const auto list = typography_features(c.settings, c.text);
    EXPECT_EQ(test::feature_tags(list), c.tags) << c.name;
    for (const FeatureRequest& r : list) {
      // The marks in the text decide which features are asked for, not where they apply: each
      // request spans the run from 0 to the largest end.
      EXPECT_EQ(r.start, 0u);
      EXPECT_EQ(r.end, 0xFFFFFFFFu);
    }
  }
}

}  // namespace
}  // namespace vmr::typeset
