/*
 * Checks the opening initial of a paragraph in stages: cutting it off the text, sizing and placing
 * it, narrowing the lines beside it, and laying out the whole paragraph. The first tests call each
 * step by itself with hand-worked numbers. The StyledParagraph tests then go through
 * layout_styled_paragraph and look at the finished lines, where the initial comes just before the
 * body. Offsets into text and glyph clusters count UTF-8 bytes, so a Hebrew letter or point takes
 * two, while span bounds count characters. Vertical positions grow downwards from the top of the
 * initial's box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "paragraph_fixture.hpp"
#include "vmr/typeset/paragraph/drop_cap_fit.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {
namespace {

using testing::font_store;
using testing::paragraph;

// The common starting point: one bold letter over three lines with a 6 pt margin. Tests change
// single fields of the returned copy, so a new default here shifts the expected numbers in many of
// them.
core::DropCapConfig drop_cap(std::size_t lines = 3) {
  core::DropCapConfig c;
  c.enabled = true;
  c.lines = lines;
  c.characters_count = 1;
  c.whole_word = false;
  c.font_weight = 700;
  c.margin_pt = 6;
  return c;
}

TEST(SplitDropCapText, LettersPointsWordsAndOffsets) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
    bool whole_word;
    std::string letters, rest;
    // Both offsets are byte positions in the original text. rest_offset counts the white space
    // dropped between the initial and the rest, so a position in the rest can be mapped back to
    // the paragraph.
    std::uint64_t drop_offset, rest_offset;
  };
  // Worked offsets: two pointed letters are bet, sheva, dagesh, resh and tsere, five code points
  // of two bytes, hence 10. With leading spaces the word starts at byte 2, takes 12 bytes and is
  // followed by one space, hence 15. The no-break space is itself two bytes, so the rest after two
  // letters starts at 4 + 2 = 6.
  const Case cases[] = {
      {"count 0 takes one letter", "בראשית ברא", 0, false, "ב", "ראשית ברא", 0, 2},
      {"two pointed letters with their points", "בְּרֵאשִׁית", 2, false, "בְּרֵ", "אשִׁית", 0, 10},
      {"stops at white space", "ב ראשית", 3, false, "ב", "ראשית", 0, 3},
      {"whole word after leading spaces", "  בראשית ברא", 1, true, "בראשית", "ברא", 2, 15},
      {"no-break space ends the word", "אב\u00A0גד", 1, true, "אב", "גד", 0, 6},
      {"white space only", " \t ", 1, true, "", "", 0, 3},
      {"empty", "", 1, false, "", "", 0, 0},
  };
  for (const auto& c : cases) {
    core::DropCapConfig config = drop_cap();
    config.characters_count = c.count;
    config.whole_word = c.whole_word;
    const DropCapSplit s = split_drop_cap_text(c.text, config);
    EXPECT_EQ(s.text, c.letters) << c.name;
    EXPECT_EQ(s.rest, c.rest) << c.name;
    EXPECT_EQ(s.drop_offset, c.drop_offset) << c.name;
    EXPECT_EQ(s.rest_offset, c.rest_offset) << c.name;
  }
}

TEST(FitDropCap, SizeFromTheLinesItSpans) {
  struct Case {
    std::size_t lines;
    float line_height;
    float size;
  };
  // (3 - 0.15) x 14.3 = 40.755; at 5 pt leading the floor of 16; lines 0 counts as 1.
  const Case cases[] = {{3, 14.3f, 40.755f}, {3, 5.0f, 16.0f}, {0, 20.0f, 17.0f}, {2, 20.0f, 37.0f}};
  for (const auto& c : cases) {
    const auto fit = fit_drop_cap("בראשית ברא", drop_cap(c.lines), font_store(), 300, c.line_height, true);
    ASSERT_TRUE(fit) << c.lines;
    EXPECT_FLOAT_EQ(fit->font_size, c.size) << c.lines << " " << c.line_height;
    // The box height comes from the spanned lines and not from the font size: at 5 pt leading it
    // is 3 x 5 = 15 pt, although the size is held at 16. Zero lines count as one here as well,
    // giving 20 pt.
    EXPECT_FLOAT_EQ(fit->frame.height, std::max(c.line_height, 1.0f) * static_cast<float>(std::max<std::size_t>(c.lines, 1)));
    EXPECT_FLOAT_EQ(fit->frame.y, 0);
    EXPECT_EQ(fit->text, "ב");
    EXPECT_EQ(fit->face_name, "Frank Ruhl Libre Bold");
  }
}

TEST(FitDropCap, PlacementAtTheStartSide) {
  // Right to left, the box is pushed against the right end of the 300 pt measure, so its x depends
  // on its own width.
  const auto rtl = fit_drop_cap("בראשית", drop_cap(), font_store(), 300, 14.3f, true);
  ASSERT_TRUE(rtl);
  EXPECT_FLOAT_EQ(rtl->frame.x, 300 - rtl->frame.width);
  EXPECT_GE(rtl->glyphs.front().x, rtl->frame.x + 6) << "the margin lies between initial and text";
  EXPECT_LE(rtl->glyphs.front().x + rtl->glyphs.front().width, 300.01f);
  EXPECT_FLOAT_EQ(rtl->exclusion.x, rtl->frame.x);
  EXPECT_FLOAT_EQ(rtl->exclusion.width, rtl->frame.width);
  // The 6 pt gap is already part of the frame's width, and the exclusion repeats that frame. A
  // margin here would take the gap from the text a second time.
  EXPECT_FLOAT_EQ(rtl->exclusion.margin, 0);
  // Baseline 0.22 line heights above the bottom, inside the box.
  EXPECT_NEAR(rtl->baseline, 3 * 14.3f - 0.22f * 14.3f, 1e-3);
  // Ink is measured from the top of the frame, so these two checks together keep the drawn shape
  // between the first line's top and the last line's foot.
  EXPECT_GE(rtl->ink.y, 0);
  EXPECT_LE(rtl->ink.y + rtl->ink.height, rtl->frame.height + 1e-3);
  EXPECT_GT(rtl->ink.height, 10);

  const auto ltr = fit_drop_cap("Genesis", drop_cap(), font_store(), 300, 14.3f, false);
  ASSERT_TRUE(ltr);
  EXPECT_FLOAT_EQ(ltr->frame.x, 0);
  EXPECT_EQ(ltr->text, "G");
  EXPECT_GE(ltr->glyphs.front().x, 0);
}

TEST(FitDropCap, ShrinksForWidthButNeverAnExplicitSizeForHeight) {
  // Room of a narrow column: max(40 - 6 - 24, 20) = 20 pt.
  auto narrow = drop_cap();
  // Four bold letters at the 40.755 pt that three lines would give are far wider than the 20 pt of
  // room, so width decides the size here.
  narrow.characters_count = 4;
  const auto fit = fit_drop_cap("בראשית", narrow, font_store(), 40, 14.3f, true);
  ASSERT_TRUE(fit);
  EXPECT_LT(fit->font_size, 40.755f);
  EXPECT_LE(fit->frame.width, 40);

  // One 14.3 pt line is much too low for 100 pt, yet the size must come back unchanged. The 1000
  // pt measure keeps the width limit out of the case.
  auto explicit_size = drop_cap(1);
  explicit_size.font_size_pt = 100;
  const auto tall = fit_drop_cap("ב", explicit_size, font_store(), 1000, 14.3f, true);
  ASSERT_TRUE(tall);
  EXPECT_FLOAT_EQ(tall->font_size, 100);

  // Without an explicit size a tall initial in one line is shrunk to fit.
  auto one_line = drop_cap(1);
  one_line.font_size_pt = std::nullopt;
  const auto shrunk = fit_drop_cap("ל", one_line, font_store(), 1000, 30, true);
  ASSERT_TRUE(shrunk);
  EXPECT_LE(shrunk->font_size, 28.5f);
}

// An empty result is the normal answer when the drop cap is disabled, when the text holds only
// white space, or when the measure has no width. Callers have to test for it before reading the
// fit.
TEST(FitDropCap, NothingToFit) {
  auto off = drop_cap();
  off.enabled = false;
  EXPECT_FALSE(fit_drop_cap("בראשית", off, font_store(), 300, 14.3f, true));
  EXPECT_FALSE(fit_drop_cap("   ", drop_cap(), font_store(), 300, 14.3f, true));
  EXPECT_FALSE(fit_drop_cap("בראשית", drop_cap(), font_store(), 0, 14.3f, true));
}

TEST(RunInkBounds, EstimatedBoxWithoutOutlines) {
  // With no face to ask for outlines, the box is estimated from the advance and the em. The
  // advance of 2 is below a quarter of 20, so the width becomes 5. The offset of 1 raises the
  // glyph, which is subtracted because y grows downwards: -1 - 15.6 = -16.6 at the top and 4.4 - 1
  // = 3.4 at the foot.
  ShapedGlyph g;
  g.glyph_id = 0;
  g.x_advance = 2;
  g.y_offset = 1;
  const InkBounds b = run_ink_bounds(std::vector{g}, 2, 20, nullptr);
  EXPECT_FLOAT_EQ(b.x_min, 0);
  EXPECT_FLOAT_EQ(b.x_max, 5) << "at least a quarter em wide";
  EXPECT_FLOAT_EQ(b.y_min, -1 - 0.78f * 20);
  EXPECT_FLOAT_EQ(b.y_max, 0.22f * 20 - 1);
  // Without glyphs the run width passed in, 7, sets the right edge, and the top is 0.78 x 10 above
  // the baseline.
  const InkBounds none = run_ink_bounds({}, 7, 10, nullptr);
  EXPECT_FLOAT_EQ(none.x_max, 7);
  EXPECT_FLOAT_EQ(none.y_min, -7.8f);
}

TEST(DropCapLineShape, NarrowsTheLinesBesideTheInitial) {
  const DropCapExclusion initial{0, 0, 30, 40, 0};
  const LineShape one = uniform_line_shape(200);
  const LineShape ltr = drop_cap_line_shape(one, 14, initial, false);
  // The single uniform width is spread out to ten entries, so that the lines beside the initial
  // can differ from those below it.
  ASSERT_EQ(ltr.widths.size(), 10u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(ltr.widths[k], 170) << k;
    EXPECT_FLOAT_EQ(ltr.indents[k], 30) << k;
  }
  EXPECT_FLOAT_EQ(ltr.widths[3], 200) << "line 3 starts at 42, below the initial";
  EXPECT_FLOAT_EQ(ltr.indents[3], 0);

  const LineShape rtl = drop_cap_line_shape(one, 14, {270, 0, 30, 40, 2}, true);
  // The margin counts twice: 200 - 30 - 2 x 2 = 166.
  EXPECT_FLOAT_EQ(rtl.widths[0], 166);
  EXPECT_FLOAT_EQ(rtl.indents[0], 0) << "the initial stands at the right";
  EXPECT_FLOAT_EQ(rtl.widths[3], 200);

  LineShape twelve = uniform_line_shape(200);
  // Taking 30 from 25 would leave a negative width, so the 20 pt floor applies. Twelve entries are
  // more than ten and must all survive, as must min_words.
  twelve.widths.assign(12, 25);
  twelve.min_words = 3;
  const LineShape narrow = drop_cap_line_shape(twelve, 14, initial, false);
  EXPECT_EQ(narrow.widths.size(), 12u);
  EXPECT_FLOAT_EQ(narrow.widths[0], 20) << "never below 20 pt";
  EXPECT_EQ(narrow.min_words, 3u);
}

// Lays out Hebrew text at 11 pt with 14.3 pt leading, 250 pt wide unless a test says otherwise.
// Expected sizes and edges below are worked from these figures.
class StyledParagraph : public ::testing::Test {
 protected:
  static core::ParagraphStyle style_with(std::optional<core::DropCapConfig> config) {
    core::ParagraphStyle style = core::default_body_style();
    style.drop_cap = config;
    return style;
  }
  static std::vector<LineLayout> layout(const core::ParagraphNode& p, const core::ParagraphStyle& style,
                                        float width = 250) {
    const TypographySettings typography;
    return layout_styled_paragraph(font_store(), &typography, p, &style, "Frank Ruhl Libre",
                                   uniform_line_shape(width), 11, 14.3f);
  }
  const std::string text_ = "בראשית ברא אלהים את השמים ואת הארץ והארץ היתה תהו ובהו וחשך על פני תהום";
};

TEST_F(StyledParagraph, InitialLineThenNarrowedBody) {
  const auto p = paragraph(text_);
  const auto lines = layout(p, style_with(drop_cap()));
  ASSERT_GE(lines.size(), 3u);
  const LineLayout& initial = lines[0];
  EXPECT_TRUE(initial.is_drop_cap);
  EXPECT_TRUE(initial.is_rtl);
  EXPECT_EQ(initial.text, "ב");
  EXPECT_EQ(initial.fonts, std::vector<std::string>{"Frank Ruhl Libre Bold"});
  ASSERT_EQ(initial.visual_runs.size(), 1u);
  EXPECT_EQ(initial.visual_runs[0].font_weight, 700);
  EXPECT_FLOAT_EQ(initial.visual_runs[0].font_size_pt, 40.755f);
  EXPECT_FLOAT_EQ(initial.height, 3 * 14.3f);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].line_index, i);
  // The first body lines stand left of the initial; clusters point into the
  // full text.
  EXPECT_EQ(lines[1].text.substr(0, 10), "ראשית");
  // Glyphs are stored from left to right, so in a right-to-left line back() is the rightmost glyph
  // and the first letter read. It must end before the initial's box begins.
  EXPECT_LE(lines[1].glyphs.back().x + lines[1].glyphs.back().width, initial.x_offset + 0.01f);
  EXPECT_EQ(lines[1].glyphs.back().cluster, 2u) << "the first body letter is byte 2 of the paragraph";

  // The weight asked for is a lower bound at bold: 900 passes through, while 400 is raised to 700.
  auto heavy = drop_cap();
  heavy.font_weight = 900;
  EXPECT_EQ(layout(p, style_with(heavy))[0].visual_runs[0].font_weight, 900);
  auto light = drop_cap();
  light.font_weight = 400;
  EXPECT_EQ(layout(p, style_with(light))[0].visual_runs[0].font_weight, 700);
}

TEST_F(StyledParagraph, TheInitialAndItsBodyStandInsideTheIndents) {
  // The text is doubled so that the body runs on below the initial, where only the indents limit
  // the lines.
  const auto p = paragraph(text_ + " " + text_);
  const auto plain = layout(p, style_with(drop_cap()));
  core::ParagraphStyle indented = style_with(drop_cap());
  indented.indent_start_pt = 18;
  indented.indent_end_pt = 12;
  const auto lines = layout(p, indented);
  ASSERT_GE(lines.size(), 3u);
  ASSERT_TRUE(lines[0].is_drop_cap);
  // Right to left: the initial moves in from the right edge by the start
  // indent, and its box keeps its width.
  EXPECT_NEAR(lines[0].x_offset, plain[0].x_offset - 18, 1e-3);
  EXPECT_NEAR(lines[0].glyphs.front().x, plain[0].glyphs.front().x - 18, 1e-3);
  EXPECT_FLOAT_EQ(lines[0].width, plain[0].width);
  // The body lines beside it keep clear of it, the later ones of the
  // indents; none passes the end indent at the left.
  EXPECT_LE(testing::right_edge(lines[1]), lines[0].x_offset + 0.01f);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    EXPECT_GE(lines[k].glyphs.front().x, 12 - 0.01f) << k;
    EXPECT_LE(testing::right_edge(lines[k]), 250 - 18 + 0.01f) << k;
  }
  // The last line must start below the initial before its right edge means anything: only there
  // does it reach 250 - 18 = 232.
  ASSERT_GE(lines.back().baseline_y - lines.back().height, lines[0].height);
  EXPECT_NEAR(testing::right_edge(lines.back()), 250 - 18, 0.01);
}

TEST_F(StyledParagraph, WithoutAnEnabledDropCapItIsPlainLayout) {
  const auto p = paragraph(text_);
  auto off = drop_cap();
  off.enabled = false;
  const auto style = style_with(off);
  const TypographySettings typography;
  const FontChain chain = font_chain_for_family(font_store(), "Frank Ruhl Libre");
  // Whole lines are compared, so the family, sizes, measure and typography given here have to
  // match those in the layout helper.
  EXPECT_EQ(layout(p, style), layout_paragraph(chain, p, &style, uniform_line_shape(250), 11, 14.3f, &typography));
}

TEST_F(StyledParagraph, BodySpansAreRebasedOntoTheBodyText) {
  // Underline "ברא" (characters 7..9 of the paragraph); after the initial is
  // taken off, the underline must still fall on exactly those letters.
  auto p = paragraph(text_);
  core::TextSpan span;
  // The end is exclusive. In the body, which lacks the first letter, the same word is at 6 to 9;
  // left at 7 to 10 the underline would miss its bet and take in the following space.
  span.start = 7;
  span.end = 10;
  span.format.underline = true;
  p.spans = {span};
  const auto lines = layout(p, style_with(drop_cap()));
  ASSERT_GE(lines.size(), 2u);
  std::string underlined;
  for (const auto& run : lines[1].visual_runs)
    if (run.underline) underlined += run.text;
  EXPECT_EQ(underlined, "ברא");
  for (const auto& g : lines[1].glyphs) {
    // Six letters and a space come before the word, 6 x 2 + 1 = 13, and its three letters end at
    // 19. Clusters still count from the start of the full paragraph.
    const bool inside = g.cluster >= 13 && g.cluster < 19;  // bytes of "ברא"
    EXPECT_EQ(g.underline, inside) << g.cluster;
  }
}

TEST_F(StyledParagraph, BodyIsShapedWithTheTypographySettings) {
  // Turning kerning off must reach the text beside the initial too.
  const auto p = paragraph("Genesis AVATAR WAVE");
  const auto style = style_with(drop_cap());
  TypographySettings unkerned;
  unkerned.opentype_features = {{"kern", 0}};
  const TypographySettings defaults;
  const auto kerned_lines = layout_styled_paragraph(font_store(), &defaults, p, &style, "Frank Ruhl Libre",
                                                    uniform_line_shape(300), 11, 14.3f);
  const auto unkerned_lines = layout_styled_paragraph(font_store(), &unkerned, p, &style, "Frank Ruhl Libre",
                                                      uniform_line_shape(300), 11, 14.3f);
  // Two lines mean the initial and a single body line, so both widths below measure the same text.
  ASSERT_EQ(kerned_lines.size(), 2u);
  ASSERT_EQ(unkerned_lines.size(), 2u);
  EXPECT_EQ(kerned_lines[1].text, "enesis AVATAR WAVE");
  EXPECT_LT(kerned_lines[1].width + 1.0f, unkerned_lines[1].width);
}

TEST_F(StyledParagraph, AttachmentsAppearOnce) {
  auto p = paragraph(text_);
  core::ImageAttachment image;
  image.asset_path = "a.png";
  image.width_pt = 100;
  image.height_pt = 50;
  p.image = image;
  core::OrnamentRef ornament;
  ornament.ornament_id = "rule";
  ornament.width_pt = 40;
  ornament.height_pt = 8;
  ornament.placement = core::OrnamentPosition::BeforeParagraph;
  p.ornament = ornament;
  const auto style = style_with(drop_cap());
  std::vector<LineBreakTrace> trace;
  const auto lines = layout_styled_paragraph(font_store(), nullptr, p, &style, "Frank Ruhl Libre",
                                             uniform_line_shape(250), 11, 14.3f, &trace);
  // The trace runs parallel to the lines, attachments and initial included. Entries for lines that
  // did not come from line breaking hold NaN.
  ASSERT_EQ(trace.size(), lines.size());
  EXPECT_TRUE(std::isnan(trace[0].demerits)) << "ornament";
  EXPECT_TRUE(std::isnan(trace[1].adjustment_ratio)) << "the initial";
  EXPECT_FALSE(std::isnan(trace[2].demerits)) << "first body line";
  EXPECT_TRUE(std::isnan(trace.back().demerits)) << "image";
  std::size_t attachment_lines = 0;
  for (const auto& line : lines) attachment_lines += line.glyphs.empty() ? 1 : 0;
  // Only the ornament and the image have no glyphs. A higher count would mean that laying out the
  // body had added an attachment again.
  EXPECT_EQ(attachment_lines, 2u);
  EXPECT_TRUE(lines.back().glyphs.empty());
  EXPECT_FLOAT_EQ(lines.back().height, 50);
  EXPECT_FLOAT_EQ(lines[0].height, 8);
  EXPECT_TRUE(lines[1].is_drop_cap);
}

}  // namespace
}  // namespace vmr::typeset
