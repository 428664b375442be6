/*
 * Checks that a GlyphList gives back the glyphs put into it bit for bit, whichever form it stores
 * them in. The first test feeds ordinary and extreme glyphs through expect_reads_back, which fills
 * a list in two ways and reads it in three. The second test changes one thing at a time in a
 * typical line and asks is_packed() whether the compact form survived. The last test covers
 * copies, which share a buffer until one of them is changed.
 */
#include "vmr/typeset/records/glyph_list.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vmr::typeset {
namespace {

// Derives most fields from id by remainders of different divisors, so neighbouring glyphs differ
// in font, colour, underline and italic. Id 10, for example, gives font 0, colour 1, underlined,
// not italic.
PositionedGlyph glyph(std::uint32_t id, float x, float size = 11, float dilation = 0) {
  PositionedGlyph g;
  g.glyph_id = id;
  g.cluster = id * 2;
  g.x = x;
  g.y = -0.5f;
  g.width = 5.25f;
  g.height = size;
  g.dilation = dilation;
  // The remainder by 27 keeps the character within U+05D0 to U+05EA, the Hebrew letters with their
  // final forms.
  g.character = U'\u05D0' + id % 27;
  g.font_index = static_cast<std::uint16_t>(id % 2);
  g.color_index = static_cast<std::uint16_t>(id % 3);
  g.underline = id % 5 == 0;
  g.italic = id % 7 == 0;
  return g;
}

// Every field compared by its bits, so that -0 and NaN count as themselves.
bool same_bits(const PositionedGlyph& a, const PositionedGlyph& b) {
  // A plain float comparison would take -0 and 0 as equal and a NaN as different from itself.
  const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  return a.glyph_id == b.glyph_id && a.cluster == b.cluster && f(a.x) == f(b.x) &&
         f(a.y) == f(b.y) && f(a.width) == f(b.width) && f(a.height) == f(b.height) &&
         f(a.dilation) == f(b.dilation) && a.character == b.character &&
         a.font_index == b.font_index && a.color_index == b.color_index &&
         a.underline == b.underline && a.italic == b.italic;
}

// Runs the same checks on a list grown by push_back and on one built from the whole vector, since
// the two may arrive at their stored form by different steps.
void expect_reads_back(const std::vector<PositionedGlyph>& glyphs, const std::string& name) {
  GlyphList pushed;
  for (const PositionedGlyph& g : glyphs) pushed.push_back(g);
  const GlyphList built(glyphs);
  const GlyphList* const lists[] = {&pushed, &built};
  for (const GlyphList* list : lists) {
    // A wrong size ends this call here, before the loop uses the position to index glyphs. The
    // ASSERT leaves the helper only, so the caller goes on with its next case.
    ASSERT_EQ(list->size(), glyphs.size()) << name;
    std::size_t i = 0;
    for (const PositionedGlyph& g : *list) {
      EXPECT_TRUE(same_bits(g, glyphs[i])) << name << " glyph " << i;
      EXPECT_TRUE(same_bits((*list)[i], glyphs[i])) << name << " glyph " << i;
      ++i;
    }
    // Read out whole into room that held a longer line, and into none.
    std::vector<PositionedGlyph> longer(glyphs.size() + 3, glyph(99, 99));
    std::vector<PositionedGlyph> none;
    for (std::vector<PositionedGlyph>* out : {&longer, &none}) {
      // The output must end at exactly the line's length: the longer vector has to lose its three
      // extra glyphs and the empty one has to grow.
      list->read_into(*out);
      ASSERT_EQ(out->size(), glyphs.size()) << name << " read out";
      for (std::size_t k = 0; k < glyphs.size(); ++k)
        EXPECT_TRUE(same_bits((*out)[k], glyphs[k])) << name << " read out, glyph " << k;
    }
  }
}

TEST(GlyphList, EveryGlyphReadsBackExactly) {
  std::vector<PositionedGlyph> shared_looks, odd_values, wide_id, many_looks;
  for (std::uint32_t i = 0; i < 40; ++i) shared_looks.push_back(glyph(i, 3.5f * float(i)));
  // The sizes alternate between NaN and 1e-38, which is below the smallest normal float, so a
  // store that rounds or flushes small values would show up.
  for (std::uint32_t i = 0; i < 12; ++i) {
    PositionedGlyph g = glyph(i, -0.0f, i % 2 ? std::nanf("") : 1e-38f, i % 3 ? 0.0f : -0.0f);
    if (i % 4 == 0) g.character = std::nullopt;
    g.font_index = 0xFFFF;
    g.color_index = 0xFFFF;
    odd_values.push_back(g);
  }
  for (std::uint32_t i = 0; i < 6; ++i) wide_id.push_back(glyph(i == 3 ? 70000 : i, float(i)));
  // More distinct looks than a 16-bit index reaches: whole records from then on.
  for (std::uint32_t i = 0; i < 70000; ++i)
    many_looks.push_back(glyph(i % 1000, 0, 1.0f + float(i) * 0.001f));
  // Clusters at the packed form's reach either side of the first, then past it.
  std::vector<PositionedGlyph> near_clusters, far_cluster, odd_character;
  // Counted from the first cluster, 5000, these lie at -1024, +1023 and +1. The range is lopsided
  // by one, as in a signed 11-bit offset.
  for (const std::uint32_t cluster : {5000u, 3976u, 6023u, 5001u}) {
    near_clusters.push_back(glyph(1, 0));
    near_clusters.back().cluster = cluster;
  }
  far_cluster = near_clusters;
  // 6024 is 1024 after the first cluster, one step more than the 6023 above.
  far_cluster[2].cluster = 6024;
  // The last code point, the first value beyond it, and the largest value that fits in 21 bits.
  for (const char32_t c : {char32_t{0x10FFFF}, char32_t{0x110000}, char32_t{0x1FFFFF}}) {
    odd_character.push_back(glyph(2, 1));
    odd_character.back().character = c;
  }
  expect_reads_back({}, "no glyphs");
  expect_reads_back(near_clusters, "clusters within reach of the first");
  expect_reads_back(far_cluster, "a cluster past the reach");
  expect_reads_back(odd_character, "character values that are no code point");
  expect_reads_back(shared_looks, "looks repeat along the line");
  expect_reads_back(odd_values, "-0, NaN, tiny sizes, no character, largest indexes");
  expect_reads_back(wide_id, "a glyph id above 16 bits");
  expect_reads_back(many_looks, "every glyph of its own look");
}

// What a book's lines hold stays in the compact form; only what it cannot
// hold exactly leaves it.
TEST(GlyphList, CompactWhereTheDataAllows) {
  // Builds the typical line, lets the case alter its glyphs, and only then makes the list, so the
  // form is chosen from the altered data.
  const auto line = [](auto change) {
    std::vector<PositionedGlyph> glyphs;
    // A pointed line: letters on the baseline, marks at a few offsets,
    // clusters running backwards as in right-to-left text.
    for (std::uint32_t i = 0; i < 300; ++i) {
      PositionedGlyph g = glyph(i % 40, 400.0f - float(i), 11);
      g.font_index = g.color_index = 0;
      g.underline = g.italic = false;
      g.y = i % 3 == 0 ? 0.0f : (i % 3 == 1 ? -2.5f : 3.25f);
      // The last glyph, i = 299, gets cluster 1103. That is 897 before the first one's 2000, so
      // the unchanged line stays within reach.
      g.cluster = 2000 - 3 * i;
      if (i % 9 == 0) g.character = std::nullopt;
      glyphs.push_back(g);
    }
    change(glyphs);
    return GlyphList(glyphs);
  };
  const auto none = [](std::vector<PositionedGlyph>&) {};
  struct Case {
    const char* name;
    std::function<void(std::vector<PositionedGlyph>&)> change;
    bool packed;
  };
  const Case cases[] = {
      {"a pointed line", none, true},
      {"a cluster 1,024 bytes before the first",
       [](auto& g) { g.back().cluster = g.front().cluster - 1024; }, true},
      {"a cluster 1,025 bytes before the first",
       [](auto& g) { g.back().cluster = g.front().cluster - 1025; }, false},
      {"a cluster 1,024 bytes after the first",
       [](auto& g) { g.back().cluster = g.front().cluster + 1024; }, false},
      {"a glyph id above 16 bits", [](auto& g) { g[7].glyph_id = 0x10000; }, false},
      {"a character value above the code points",
       [](auto& g) { g[7].character = char32_t{0x110000}; }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(line(c.change).is_packed(), c.packed) << c.name;
}

// The changes go to a and c in turn, while b must keep its two glyphs at 0 and 10 throughout.
TEST(GlyphList, CopiesShareUntilOneIsChanged) {
  GlyphList a({glyph(1, 0), glyph(2, 10)});
  const GlyphList b = a;
  EXPECT_TRUE(a.shares_buffer_with(b));
  a.transform([](PositionedGlyph& g) { g.x += 2; });
  EXPECT_FALSE(a.shares_buffer_with(b));
  EXPECT_FLOAT_EQ(a[1].x, 12);
  EXPECT_FLOAT_EQ(b[1].x, 10) << "the copy keeps what it had";
  GlyphList c = b;
  c.push_back(glyph(3, 20));
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(c.size(), 3u);
  // A list built afresh equals b, so equality goes by the glyphs held and not by a shared buffer.
  EXPECT_EQ(GlyphList(std::vector<PositionedGlyph>{glyph(1, 0), glyph(2, 10)}), b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(GlyphList().empty());
}

}  // namespace
}  // namespace vmr::typeset
