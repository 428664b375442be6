/*
 * Checks what probe_font_file reports about the bytes of a font and what inspect_font_file refuses
 * on top of that. Many tests build a tiny font in memory, replace or erase one of its tables, and
 * look at the analysis, the face or the error that comes back. Others take real font files, whole,
 * patched or cut short. A font whose embedding bits forbid its use still probes with success and
 * is refused by inspection alone, so the two calls are often checked side by side.
 */
#include "vmr/typeset/fonts/font_probe.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "font_test_files.hpp"
#include "sfnt_builder.hpp"

namespace vmr::typeset {
namespace {

using test::ByteVec;

ByteVec noto_serif_hebrew() {
  return test::read_bytes(test::asset_font("NotoSerifHebrew-Regular.ttf"));
}

// Overwrites OS/2 fsType of a real font file in place.
void patch_fs_type(ByteVec& font, std::uint16_t fs_type) {
  const auto face = sfnt::Face::parse(font);
  // The ASSERT macros return from the function they stand in, which is why this helper returns
  // void; after a failure here the calling test goes on with the font unpatched.
  ASSERT_TRUE(face.has_value());
  const sfnt::TableRecord* os2 = face->find_record(sfnt::kTagOs2);
  ASSERT_NE(os2, nullptr);
  // fsType is the 16-bit field at byte 8 of the OS/2 table. The table's place comes from the
  // font's own directory, so the patch does not depend on the order of the tables.
  test::set16(font, os2->offset + 8, fs_type);
}

TEST(FontProbe, RefusesWhatIsNoUsableTrueTypeFont) {
  struct Case {
    const char* name;
    ByteVec bytes;
    FontProbeErrorKind kind;
    std::string detail;
  };
  // Twelve bytes is the shortest input that gets past the size check, so this case shows that the
  // signature is looked at as soon as there is a whole header.
  ByteVec woff2(12, 0);
  std::memcpy(woff2.data(), "wOF2", 4);
  ByteVec woff(40, 0);
  std::memcpy(woff.data(), "wOFF", 4);
  ByteVec junk(64, 'x');
  test::SfntBuilder no_head = test::tiny_font({0x05D0});
  no_head.tables.erase("head");
  test::SfntBuilder no_hhea = test::tiny_font({0x05D0});
  no_hhea.tables.erase("hhea");
  test::SfntBuilder bad_maxp = test::tiny_font({0x05D0});
  // Zero glyphs count as a malformed maxp table, while zero units per em, set up next, has a
  // message of its own.
  bad_maxp.tables["maxp"] = test::maxp_table(0);
  test::SfntBuilder zero_upem = test::tiny_font({0x05D0});
  zero_upem.tables["head"] = test::head_table(0);
  // Without glyf there are no TrueType outlines, and the probe gives the same error kind as for
  // the real CFF font in the last case.
  test::SfntBuilder no_glyf = test::tiny_font({0x05D0});
  no_glyf.tables.erase("glyf");
  ByteVec header_only = test::tiny_font({0x05D0}).build();
  // Keeps the 12-byte header and a single 16-byte table record. The header still announces the
  // full number of tables, so the directory ends too early.
  header_only.resize(12 + 16);  // directory cut short

  const std::vector<Case> cases = {
      {"11 bytes", ByteVec(11, 0), FontProbeErrorKind::Message,
       "file smaller than 12-byte sfnt header"},
      {"wOF2 in 12 bytes", woff2, FontProbeErrorKind::WebFont, ""},
      {"wOFF", woff, FontProbeErrorKind::WebFont, ""},
      {"no sfnt magic", junk, FontProbeErrorKind::Message, "unknown magic"},
      {"truncated directory", header_only, FontProbeErrorKind::Message, "malformed font"},
      {"no head", no_head.build(), FontProbeErrorKind::Message,
       "the head table is missing or malformed"},
      {"no hhea", no_hhea.build(), FontProbeErrorKind::Message,
       "the hhea table is missing or malformed"},
      {"zero glyphs", bad_maxp.build(), FontProbeErrorKind::Message,
       "the maxp table is missing or malformed"},
      {"zero units per em", zero_upem.build(), FontProbeErrorKind::Message, "unitsPerEm is zero"},
      {"no glyf", no_glyf.build(), FontProbeErrorKind::CffOutlines, ""},
      {"CFF OpenType", test::read_bytes(test::kDavidClmOtf), FontProbeErrorKind::CffOutlines, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy is compared at the end of the loop: a refused probe or inspection must leave the
    // caller's bytes as they were.
    const ByteVec before = c.bytes;
    const auto probed = probe_font_file(c.bytes, "hint");
    ASSERT_FALSE(probed.has_value());
    EXPECT_EQ(probed.error().kind, c.kind);
    EXPECT_EQ(probed.error().detail, c.detail);
    EXPECT_FALSE(inspect_font_file(c.bytes, "hint").has_value());
    EXPECT_EQ(c.bytes, before);
  }
  // For the Message kind, display() puts a fixed prefix before the detail; the table above
  // compares the bare detail.
  EXPECT_EQ(probe_font_file(ByteVec(11, 0), "").error().display(),
            "Invalid font binary: file smaller than 12-byte sfnt header");
}

TEST(FontProbe, NotoSerifHebrewCoversLettersPointingAndCantillation) {
  // The hint must not show up in the result, as the font has a family name of its own.
  const auto probed = probe_font_file(noto_serif_hebrew(), "ignored");
  ASSERT_TRUE(probed.has_value()) << probed.error().display();
  const FontAnalysis& a = probed->analysis;
  EXPECT_EQ(a.family_name, "Noto Serif Hebrew");
  EXPECT_EQ(a.postscript_name, "NotoSerifHebrew-Regular");
  EXPECT_EQ(a.weight, 400);
  EXPECT_FALSE(a.is_bold);
  EXPECT_FALSE(a.is_italic);
  EXPECT_EQ(a.units_per_em, 1000);
  // Figures such as the glyph count belong to the asset file itself, so they have to be updated
  // together with it.
  EXPECT_EQ(a.glyph_count, 150);
  EXPECT_EQ(a.fs_type, 0);
  EXPECT_EQ(a.embedding_permission, EmbeddingPermission::Installable);
  EXPECT_TRUE(a.is_embeddable);
  EXPECT_TRUE(a.has_hebrew_letters);
  EXPECT_EQ(a.hebrew_coverage_pct, 100.0f);
  EXPECT_EQ(a.niqqud_coverage_pct, 100.0f);
  EXPECT_EQ(a.taamim_coverage_pct, 100.0f);
  EXPECT_EQ(probed->face->name, "Noto Serif Hebrew");
  EXPECT_EQ(probed->face->metrics.units_per_em, 1000);
  ASSERT_NE(probed->face->shaping, nullptr);
}

TEST(FontProbe, FrankRuhlLibreHasNoCantillation) {
  const auto probed =
      probe_font_file(test::read_bytes(test::asset_font("FrankRuhlLibre-Bold.ttf")), "x");
  ASSERT_TRUE(probed.has_value());
  // The family name carries no "Bold", although the file is the bold one; the weight is reported
  // apart from it.
  EXPECT_EQ(probed->analysis.family_name, "Frank Ruhl Libre");
  EXPECT_EQ(probed->analysis.weight, 700);
  EXPECT_TRUE(probed->analysis.is_bold);
  EXPECT_EQ(probed->analysis.hebrew_coverage_pct, 100.0f);
  EXPECT_EQ(probed->analysis.taamim_coverage_pct, 0.0f);
}

TEST(FontProbe, EmbeddingPermissionFromFsType) {
  struct Case {
    std::uint16_t fs_type;
    EmbeddingPermission permission;
    bool inspect_ok;
    FontProbeErrorKind refusal;
  };
  // Where several permission bits are set, the most permissive one counts: 0x000A has the
  // restricted and the editable bit and gives Editable, 0x0006 gives PreviewAndPrint. The
  // bitmap-only bit 0x0200 goes before them, so 0x0208 is BitmapOnly in spite of its editable bit.
  // The refusal is compared only where inspect_ok is false; the others leave it empty.
  const Case cases[] = {
      {0x0000, EmbeddingPermission::Installable, true, {}},
      {0x0002, EmbeddingPermission::Restricted, false, FontProbeErrorKind::RestrictedEmbedding},
      {0x0202, EmbeddingPermission::BitmapOnly, false, FontProbeErrorKind::BitmapOnlyEmbedding},
      {0x0208, EmbeddingPermission::BitmapOnly, false, FontProbeErrorKind::BitmapOnlyEmbedding},
      {0x000A, EmbeddingPermission::Editable, true, {}},
      {0x0006, EmbeddingPermission::PreviewAndPrint, true, {}},
      {0x000C, EmbeddingPermission::Editable, true, {}},
      {0x0004, EmbeddingPermission::PreviewAndPrint, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fs_type);
    ByteVec font = noto_serif_hebrew();
    patch_fs_type(font, c.fs_type);
    const auto probed = probe_font_file(font, "");
    // Probing succeeds for the forbidden fonts too, so that a caller can still read why a font may
    // not be embedded.
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->analysis.fs_type, c.fs_type);
    EXPECT_EQ(probed->analysis.embedding_permission, c.permission);
    EXPECT_EQ(probed->analysis.is_embeddable, c.inspect_ok);
    const auto inspected = inspect_font_file(font, "");
    EXPECT_EQ(inspected.has_value(), c.inspect_ok);
    if (!c.inspect_ok) {
      EXPECT_EQ(inspected.error().kind, c.refusal);
    }
  }
}

TEST(FontProbe, FamilyNameComesFromTypographicFamilyThenFamilyThenHint) {
  struct Case {
    const char* name;
    std::vector<test::NameEntry> names;
    std::string hint;
    std::string family;
  };
  // An entry is platform, encoding, name id and value; id 16 is the typographic family, id 1 the
  // family. Values are trimmed and a blank one counts as absent, so in the blank case both names
  // fall through and the hint " stem " gives "stem". If the hint is blank as well, the name is
  // "CustomFont".
  const std::vector<Case> cases = {
      {"typographic family wins",
       {{3, 1, 1, "Frank Ruhl Libre Bold"}, {3, 1, 16, "Frank Ruhl Libre"}},
       "hint",
       "Frank Ruhl Libre"},
      {"family", {{3, 1, 1, "  Padded Serif \t"}}, "hint", "Padded Serif"},
      {"Windows value before an earlier Macintosh one",
       {{1, 0, 1, "Mac Name"}, {3, 1, 1, "Win Name"}},
       "",
       "Win Name"},
      {"Macintosh when alone", {{1, 0, 1, "Mac Name"}}, "", "Mac Name"},
      {"Unicode platform", {{0, 3, 1, "Uni \xF0\x9D\x90\x80"}}, "", "Uni \xF0\x9D\x90\x80"},
      {"other Windows encodings skipped", {{3, 10, 1, "Wide"}}, "file-stem", "file-stem"},
      {"blank names fall to the hint", {{3, 1, 16, "   "}, {3, 1, 1, ""}}, " stem ", "stem"},
      {"white-space hint gives CustomFont", {}, " \t ", "CustomFont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SfntBuilder b = test::tiny_font({0x05D0}, "");
    // Replaces the whole name table, so that the entries of the case are the only names the probe
    // can find.
    b.tables["name"] = test::name_table(c.names);
    const auto probed = probe_font_file(b.build(), c.hint);
    ASSERT_TRUE(probed.has_value()) << probed.error().display();
    EXPECT_EQ(probed->analysis.family_name, c.family);
    EXPECT_EQ(probed->face->name, c.family);
  }
}

TEST(FontProbe, WeightAndStyleFromOs2) {
  struct Case {
    const char* name;
    std::optional<ByteVec> os2;
    std::uint16_t weight;
    bool bold;
    bool italic;
  };
  // The arguments of os2_table are length, weight, fsType, selection bits and version. A table
  // that is absent, too short for its version or of version 6 gives 400, upright, even where it
  // holds 700 and both style bits (0x0021). Bold needs either a heavy weight or the bold bit: 600
  // without the bit and 500 with it are both bold. The 62-byte table ends just where the selection
  // field would begin, so its bits are lost.
  const std::vector<Case> cases = {
      {"no OS/2", std::nullopt, 400, false, false},
      {"OS/2 of 4 bytes", test::os2_table(4, 700, 0), 400, false, false},
      {"version 6 is not read", test::os2_table(100, 700, 0, 0x0021, 6), 400, false, false},
      {"version 5 shorter than 100 bytes", test::os2_table(96, 700, 0, 0x0021, 5), 400, false,
       false},
      {"version 0 of 78 bytes", test::os2_table(78, 300, 0, 0x0001, 0), 300, false, true},
      {"600 without the bold bit", test::os2_table(96, 600, 0, 0x0000), 600, true, false},
      {"500 with the bold bit", test::os2_table(96, 500, 0, 0x0020), 500, true, false},
      {"500 without it", test::os2_table(96, 500, 0, 0x0000), 500, false, false},
      {"italic bit", test::os2_table(96, 400, 0, 0x0001), 400, false, true},
      {"selection out of a short table", test::os2_table(62, 400, 0, 0x0021), 400, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SfntBuilder b = test::tiny_font({0x05D0});
    // A missing table is made by erasing the entry, so that nothing tiny_font may have put there
    // is read instead.
    if (c.os2)
      b.tables["OS/2"] = *c.os2;
    else
      b.tables.erase("OS/2");
    const auto probed = probe_font_file(b.build(), "");
    ASSERT_TRUE(probed.has_value()) << probed.error().display();
    EXPECT_EQ(probed->analysis.weight, c.weight);
    EXPECT_EQ(probed->analysis.is_bold, c.bold);
    EXPECT_EQ(probed->analysis.is_italic, c.italic);
    if (!c.os2) {
      EXPECT_EQ(probed->analysis.fs_type, 0);
    }
  }
}

TEST(FontProbe, FsTypeIsReadWhateverTheOs2Version) {
  test::SfntBuilder b = test::tiny_font({0x05D0});
  // Version 6 hides the weight, which falls back to 400, but fsType is still read: a font must not
  // lose its embedding limits through an unknown version.
  b.tables["OS/2"] = test::os2_table(100, 700, 0x0008, 0, 6);
  auto probed = probe_font_file(b.build(), "");
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->analysis.weight, 400);
  EXPECT_EQ(probed->analysis.fs_type, 0x0008);
  EXPECT_EQ(probed->analysis.embedding_permission, EmbeddingPermission::Editable);
  // fsType takes bytes 8 and 9, so nine bytes hold only half of it. The value then reads as 0 and
  // not as 0x0002.
  b.tables["OS/2"] = test::os2_table(9, 700, 0x0002);  // fsType cut off
  probed = probe_font_file(b.build(), "");
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->analysis.fs_type, 0);
}

TEST(FontProbe, CoverageCountsLettersPointingAndCantillationApart) {
  std::vector<char32_t> cps;
  // All 27 letters, final forms included, and then the whole cantillation range, but no vowel
  // points, so that each percentage has to come from its own range.
  for (char32_t c = 0x05D0; c <= 0x05EA; ++c) cps.push_back(c);
  for (char32_t c = 0x0591; c <= 0x05AF; ++c) cps.push_back(c);
  auto probed = probe_font_file(test::tiny_font(cps).build(), "");
  ASSERT_TRUE(probed.has_value());
  EXPECT_TRUE(probed->analysis.has_hebrew_letters);
  EXPECT_EQ(probed->analysis.hebrew_coverage_pct, 100.0f);
  EXPECT_EQ(probed->analysis.niqqud_coverage_pct, 0.0f);
  EXPECT_EQ(probed->analysis.taamim_coverage_pct, 100.0f);

  // 26 letters; of the pointing, U+05B0, U+05C1, U+05C2 and U+05C7 count, U+05BD (meteg) does not.
  std::vector<char32_t> partial;
  // The strict comparison leaves out the last letter, U+05EA. One missing letter is enough to turn
  // has_hebrew_letters off.
  for (char32_t c = 0x05D0; c < 0x05EA; ++c) partial.push_back(c);
  partial.insert(partial.end(), {0x05C1, 0x05C2, 0x05C7, 0x05BD, 0x05B0});
  probed = probe_font_file(test::tiny_font(partial).build(), "");
  ASSERT_TRUE(probed.has_value());
  EXPECT_FALSE(probed->analysis.has_hebrew_letters);
  // Compared exactly, without a tolerance, so the probe's own float arithmetic must round to this
  // same value.
  EXPECT_EQ(probed->analysis.hebrew_coverage_pct, 26.0f / 27.0f * 100.0f);
  // Four counted points make 25 percent, so the full set has sixteen; with meteg counted the share
  // would be higher.
  EXPECT_EQ(probed->analysis.niqqud_coverage_pct, 25.0f);
  EXPECT_EQ(probed->analysis.taamim_coverage_pct, 0.0f);
}

TEST(FontProbe, MetricsFollowOs2WhenItAsksForTypographicValues) {
  test::SfntBuilder b = test::tiny_font({0x05D0});
  // Selection bit 0x0080 asks for the typographic values of OS/2. They differ from those of hhea
  // in the test font, 700 against 800 for the ascender, so the result tells which table was used.
  b.tables["OS/2"] = test::os2_table(96, 400, 0, 0x0080);
  auto probed = probe_font_file(b.build(), "");
  ASSERT_TRUE(probed.has_value());
  FaceMetrics m = probed->face->metrics;
  EXPECT_EQ(m.ascender, 700);
  EXPECT_EQ(m.descender, -300);
  EXPECT_EQ(m.line_gap, 100);
  EXPECT_EQ(m.x_height, 450);
  EXPECT_EQ(m.capital_height, 650);
  EXPECT_EQ(m.bbox_y_min, -200);

  // The x-height ends at byte 88 and the cap height would start there, so at this length the first
  // is read and the second is absent. The selection bit is off now, which brings back the hhea
  // values.
  b.tables["OS/2"] = test::os2_table(88, 400, 0, 0x0000, 2);  // no room for the cap height
  probed = probe_font_file(b.build(), "");
  ASSERT_TRUE(probed.has_value());
  m = probed->face->metrics;
  EXPECT_EQ(m.ascender, 800);  // hhea
  EXPECT_EQ(m.descender, -200);
  EXPECT_EQ(m.x_height, 450);
  EXPECT_EQ(m.capital_height, std::nullopt);

  // At 96 bytes there is room for the x-height, so here the version alone decides that it is
  // absent.
  b.tables["OS/2"] = test::os2_table(96, 400, 0, 0x0000, 1);  // version 1 has neither
  probed = probe_font_file(b.build(), "");
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->face->metrics.x_height, std::nullopt);
}

TEST(FontProbe, EveryTruncationOfARealFontIsRefusedOrReadSafely) {
  const ByteVec font = test::read_bytes(test::asset_font("NotoRashiHebrew-Regular.ttf"));
  // read_bytes gives an empty vector for a file it cannot open; without this check the loop would
  // then pass without trying anything.
  ASSERT_GT(font.size(), 1000u);
  // Tries each length up to 2048, where the header and the table directory are cut, and then one
  // in 97 to keep the run short.
  for (std::size_t n = 0; n < font.size(); n += (n < 2048 ? 1 : 97)) {
    const auto probed = probe_font_file(std::span(font).first(n), "cut");
    if (probed) {
      // A cut font may still probe with success, but its face must not claim more bytes than were
      // handed in.
      EXPECT_LE(probed->face->data->size(), n);
    }
  }
}

}  // namespace
}  // namespace vmr::typeset
