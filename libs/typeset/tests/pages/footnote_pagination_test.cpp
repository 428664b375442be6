/*
 * Checks how the foot of a page is shared between footnote flows and how many lines of the notes
 * go into one band. The two builders make lines that carry little beyond a height, so the expected
 * numbers can be worked out by hand. The pagination tests pass such lines to the one-column or the
 * multi-column paginator and check the slice that comes back: lines taken, height, positions and
 * whether more remain.
 */
#include "pages/footnote_pagination.hpp"

#include <gtest/gtest.h>

namespace vmr::typeset {
namespace {

// Footnote paragraphs of the given line counts, 10 pt lines, ids 1, 2, ...
std::vector<LineLayout> notes(std::initializer_list<std::size_t> counts, float height = 10) {
  // Lines of one note share a paragraph id. It is the only mark of where a note ends, so the
  // orphan and widow cases rest on it.
  std::vector<LineLayout> lines;
  std::uint64_t id = 1;
  for (const std::size_t count : counts) {
    for (std::size_t i = 0; i < count; ++i) {
      LineLayout line;
      line.height = height;
      line.paragraph_id = core::Ulid{0, id};
      lines.push_back(line);
    }
    ++id;
  }
  return lines;
}

FootnoteBandRequest request(std::string id, float total, std::uint32_t columns = 1) {
  FootnoteBandRequest r;
  r.flow_id = std::move(id);
  LineLayout line;
  line.height = total;
  r.lines = {line};
  r.settings.columns = columns;
  return r;
}

TEST(FootnoteBands, SharesOfThePage) {
  const std::vector<FootnoteBandRequest> two = {request("a", 300), request("b", 100)};
  const auto bands = allocate_footnote_bands(two, 600);
  ASSERT_EQ(bands.size(), 2u);
  // The two bands add up to 240, 40% of 600. They stand as 240 to 100, not 300 to 100: the larger
  // wish counts as no more than 240, and 240 * 240 / 340 = 169.41.
  EXPECT_NEAR(bands[0].height, 169.41, 0.01);
  EXPECT_NEAR(bands[1].height, 70.59, 0.01);
  EXPECT_EQ(bands[0].flow_id, "a");

  const std::vector<FootnoteBandRequest> small = {request("a", 10), request("b", 100, 2)};
  const auto sized = allocate_footnote_bands(small, 600);
  ASSERT_EQ(sized.size(), 2u);
  EXPECT_FLOAT_EQ(sized[0].height, 20);  // the minimum
  EXPECT_FLOAT_EQ(sized[1].height, 50);  // two columns

  std::vector<FootnoteBandRequest> empty = {request("a", 0)};
  EXPECT_TRUE(allocate_footnote_bands(empty, 600).empty());
  EXPECT_TRUE(allocate_footnote_bands(two, 0).empty());
}

TEST(FootnotePagination, WidowsAndOrphansAtTheBandsEnd) {
  const FootnoteBandSettings settings;  // orphans 2, widows 2
  struct Case {
    const char* name;
    std::vector<LineLayout> lines;
    float band;
    std::size_t taken;
  };
  // In the first case four lines fit, but two of the three would leave a widow and one an orphan,
  // so neither split is allowed.
  const Case cases[] = {
      // A three-line note of which two lines fit moves whole behind another.
      {"moves whole", notes({2, 3}), 40, 2},
      // Alone in the band, its two lines stay.
      {"alone stays", notes({3}), 20, 2},
      // Four lines of which three fit: two stay, two go on.
      {"gives back a line", notes({1, 4}), 40, 3},
      {"all fit", notes({2, 2}), 100, 4},
      {"first line always taken", notes({1}, 50), 20, 1},
      {"band boundary", notes({2, 2}), 20, 2},
  };
  for (const Case& c : cases) {
    const FootnoteSlice slice = paginate_footnotes(c.lines, c.band, settings);
    EXPECT_EQ(slice.taken, c.taken) << c.name;
    EXPECT_EQ(slice.lines.size(), c.taken) << c.name;
    EXPECT_EQ(slice.has_more, c.taken < c.lines.size()) << c.name;
    float sum = 0;
    for (std::size_t i = 0; i < slice.lines.size(); ++i) sum += c.lines[i].height;
    EXPECT_FLOAT_EQ(slice.height, sum) << c.name;
  }
  const FootnoteSlice slice = paginate_footnotes(notes({3}), 100, settings);
  EXPECT_FLOAT_EQ(slice.lines[2].baseline_y, 30);
  EXPECT_EQ(slice.lines[2].line_index, 2u);
  // A band without height takes nothing; the rule that the first line is always taken needs some
  // height.
  EXPECT_EQ(paginate_footnotes(notes({3}), 0, settings).taken, 0u);
}

TEST(FootnotePagination, BandOfColumns) {
  FootnoteBandSettings settings;
  settings.columns = 3;
  settings.column_gap_pt = 12;
  auto lines = notes({7});
  lines[0].x_offset = 4;
  PositionedGlyph glyph;
  glyph.x = 6;
  lines[0].glyphs.push_back(glyph);
  // Columns are (300 - 2 * 12) / 3 = 92 wide and start 104 apart, the first at 208 when read from
  // the right. Glyphs move with their line: from offset 4 to 208 is 204, so x goes from 6 to 210.
  const FootnoteSlice rtl = paginate_footnotes_limited(lines, 300, 30, settings, true);
  EXPECT_EQ(rtl.taken, 7u);
  EXPECT_FLOAT_EQ(rtl.height, 30);
  EXPECT_FLOAT_EQ(rtl.lines[0].x_offset, 208);
  EXPECT_FLOAT_EQ(rtl.lines[0].glyphs[0].x, 210);
  EXPECT_FLOAT_EQ(rtl.lines[0].width, 92);
  EXPECT_FLOAT_EQ(rtl.lines[3].x_offset, 104);
  EXPECT_FLOAT_EQ(rtl.lines[3].baseline_y, 10);
  const FootnoteSlice ltr = paginate_footnotes_limited(lines, 300, 20, settings, false);
  EXPECT_EQ(ltr.taken, 6u);
  EXPECT_TRUE(ltr.has_more);
  EXPECT_FLOAT_EQ(ltr.lines[2].x_offset, 104);
}

}  // namespace
}  // namespace vmr::typeset
