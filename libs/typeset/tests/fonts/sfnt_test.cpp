/*
 * Checks the SFNT reader against real fonts and against small fonts built in memory. Real fonts
 * are parsed by Face and also loaded into ShapingFace, which holds a HarfBuzz font, and glyph
 * lookups and advances must match. The built fonts have header fields overwritten at fixed byte
 * offsets, to show how bad face indexes, lengths and storage offsets are handled. A table or name
 * record that points outside its data is expected to disappear while the rest of the face stays
 * readable.
 */
#include "vmr/typeset/fonts/sfnt.hpp"

#include <gtest/gtest.h>
#include <hb.h>

#include "font_test_files.hpp"
#include "sfnt_builder.hpp"
#include "vmr/typeset/fonts/font_face.hpp"
#include "vmr/typeset/fonts/font_probe.hpp"

namespace vmr::typeset::sfnt {
namespace {

using test::ByteVec;

// The cmap reader and the shaper's own must agree on every code point.
TEST(Sfnt, CharMapAgreesWithTheShaper) {
  const std::vector<std::string> files = {
      test::asset_font("FrankRuhlLibre-Regular.ttf"), test::asset_font("NotoRashiHebrew-Bold.ttf"),
      test::asset_font("NotoSerifHebrew-Regular.ttf"), test::asset_font("DavidLibre-Regular.ttf"),
      test::kDejaVuSans};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto bytes = std::make_shared<const ByteVec>(test::read_bytes(file));
    const auto face = Face::parse(*bytes);
    ASSERT_TRUE(face.has_value());
    const auto shaping = ShapingFace::create(bytes);
    ASSERT_NE(shaping, nullptr);
    const CharMap map = face->char_map();
    std::size_t mapped = 0, mismatches = 0;
    // Every code point below 0x3000 is tried; above that a step of 7 samples the range to keep the
    // loop short.
    for (char32_t cp = 0; cp < 0x20000; cp += (cp < 0x3000 ? 1 : 7)) {
      const auto ours = map.glyph_for(cp);
      const auto theirs = shaping->glyph_for(cp);
      mapped += ours ? 1 : 0;
      // A mismatch is either a glyph that only one side finds or two different glyph ids. They are
      // counted rather than asserted one by one, so a broken reader gives one failure per font
      // instead of thousands.
      if (ours.has_value() != theirs.has_value() || (ours && *ours != *theirs)) ++mismatches;
    }
    // Without this floor, two readers that both found nothing would count as agreeing.
    EXPECT_GT(mapped, 60u);
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(Sfnt, AdvanceWidthsAgreeWithTheShaper) {
  const auto bytes =
      std::make_shared<const ByteVec>(test::read_bytes(test::asset_font("DavidLibre-Regular.ttf")));
  const auto face = Face::parse(*bytes);
  ASSERT_TRUE(face.has_value());
  const auto shaping = ShapingFace::create(bytes);
  // Samples every 13th glyph. The values are equal only while HarfBuzz's font scale gives the same
  // units as advance_width.
  for (std::uint16_t g = 0; g < face->glyph_count(); g += 13)
    EXPECT_EQ(*face->advance_width(g), hb_font_get_glyph_h_advance(shaping->font(), g)) << g;
  EXPECT_TRUE(face->post().has_value());
}

// Wraps one font in a collection header whose `count` face offsets all point at the same copy.
// Table offsets count from the start of the file, not of the face, so each has to grow by the size
// of the header put in front.
ByteVec as_collection(const ByteVec& font, std::uint32_t count) {
  ByteVec out;
  test::put32(out, make_tag("ttcf"));
  test::put32(out, 0x00010000);
  test::put32(out, count);
  // 12 fixed bytes and 4 for each face offset: 16 for one face, 12 for none.
  const std::uint32_t shift = 12 + 4 * count;
  for (std::uint32_t i = 0; i < count; ++i) test::put32(out, shift);
  ByteVec inner = font;
  const std::size_t tables = (inner[4] << 8) | inner[5];
  for (std::size_t i = 0; i < tables; ++i) {
    // Directory records are 16 bytes long and start at byte 12; the table offset is 8 bytes into
    // each.
    const std::size_t at = 12 + 16 * i + 8;
    const std::uint32_t offset =
        (inner[at] << 24) | (inner[at + 1] << 16) | (inner[at + 2] << 8) | inner[at + 3];
    test::set16(inner, at, (offset + shift) >> 16);
    test::set16(inner, at + 2, (offset + shift) & 0xFFFF);
  }
  out.insert(out.end(), inner.begin(), inner.end());
  return out;
}

TEST(Sfnt, CollectionsAndFaceIndexes) {
  const ByteVec font = test::tiny_font({0x05D0}).build();
  const ByteVec ttc = as_collection(font, 1);
  const auto first = Face::parse(ttc, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->char_map().glyph_for(0x05D0), 1);
  EXPECT_EQ(Face::parse(ttc, 1).error().kind, SfntError::FaceIndexOutOfBounds);
  EXPECT_EQ(Face::parse(as_collection(font, 0), 0).error().kind, SfntError::FaceIndexOutOfBounds);
  EXPECT_EQ(Face::parse(font, 1).error().kind, SfntError::FaceIndexOutOfBounds);
  ByteVec cut = ttc;
  // Ends in the middle of the first face offset, which takes bytes 12 to 15.
  cut.resize(14);
  EXPECT_EQ(Face::parse(cut, 0).error().kind, SfntError::Malformed);
}

TEST(Sfnt, TableOutsideTheFileIsAbsent) {
  test::SfntBuilder b = test::tiny_font({0x05D0});
  b.tables["OS/2"] = test::os2_table(96, 700, 0x0002);
  ByteVec font = b.build();
  const auto face = Face::parse(font);
  const TableRecord* os2 = face->find_record(kTagOs2);
  ASSERT_NE(os2, nullptr);
  // find_record points into tables(), so the difference is the record's place in the file's
  // directory.
  const std::size_t index = static_cast<std::size_t>(os2 - face->tables().data());
  test::set16(font, 12 + 16 * index + 12, 0x0100);  // length far past the end
  const auto reparsed = Face::parse(font);
  ASSERT_TRUE(reparsed.has_value());
  EXPECT_FALSE(reparsed->os2().has_value());
  const auto probed = probe_font_file(font, "");
  ASSERT_TRUE(probed.has_value());
  // The table was built with 700 and 0x0002, so 400 and 0 can only be the values used when it is
  // absent.
  EXPECT_EQ(probed->analysis.weight, 400);
  EXPECT_EQ(probed->analysis.fs_type, 0);
}

TEST(Sfnt, NameStringsDecodeWithReplacement) {
  struct Case {
    std::uint16_t platform;
    std::uint16_t encoding;
    ByteVec bytes;
    std::optional<std::string> text;
  };
  // The string literals are split because a hex escape takes in every hex digit after it: "\x90A"
  // would be one escape. In the second case the pair D835 DC00 combines to U+1D400. A bad unit
  // costs one U+FFFD and decoding goes on after it, while an unsupported platform and encoding
  // pair gives no text at all.
  const std::vector<Case> cases = {
      {3,
       1,
       {0x05, 0xD0, 0x00, 0x41},
       "\xD7\x90"
       "A"},
      {0, 4, {0xD8, 0x35, 0xDC, 0x00}, "\xF0\x9D\x90\x80"},
      {3,
       1,
       {0xD8, 0x35, 0x00, 0x41},
       "\xEF\xBF\xBD"
       "A"},                                        // lone high surrogate
      {3, 0, {0x00, 0x41, 0x00}, "A\xEF\xBF\xBD"},  // odd length
      {1,
       0,
       {'M', 0xFF, 'c'},
       "M\xEF\xBF\xBD"
       "c"},
      {3, 10, {0x00, 0x41}, std::nullopt},
      {2, 0, {0x00, 0x41}, std::nullopt},
  };
  for (const Case& c : cases) {
    const NameRecord record{c.platform, c.encoding, 0, 1, c.bytes};
    EXPECT_EQ(decode_name(record), c.text) << c.platform << "/" << c.encoding;
  }
}

TEST(Sfnt, NameRecordsOutsideTheStorageAreSkipped) {
  ByteVec name = test::name_table({{3, 1, 1, "Inside"}, {3, 1, 4, "Also"}});
  // Name records follow a 6-byte header, take 12 bytes each and keep the string offset in their
  // last two.
  test::set16(name, 6 + 12 * 0 + 10, 0x7000);  // first record's offset far outside
  test::SfntBuilder b = test::tiny_font({0x05D0}, "");
  b.tables["name"] = name;
  const ByteVec font = b.build();
  const auto face = Face::parse(font);
  ASSERT_TRUE(face.has_value());
  const auto records = face->name_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name_id, 4);
}

}  // namespace
}  // namespace vmr::typeset::sfnt
