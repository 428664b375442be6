#include "vmr/typeset/paragraph/layout_paragraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "paragraph/line_assembly.hpp"
#include "paragraph/paragraph_properties.hpp"
#include "paragraph_fixture.hpp"

namespace vmr::typeset {
namespace {

using testing::advance_sum;
using testing::paragraph;

// No faces at all: advances are estimated (Hebrew letters 0.55 em, Latin
// lower case 0.45 em, other characters 0.5 em), so geometry is exact.
const FontChain kNoFaces{};

std::string repeat_words(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + word;
  return out;
}

core::ParagraphStyle body_with(core::Alignment alignment) {
  core::ParagraphStyle style = core::default_body_style();
  style.alignment = alignment;
  return style;
}

TEST(LayoutParagraph, RightToLeftParagraphJustifiesAllButTheLastLine) {
  // At 10 pt a word is 16.5 pt and a space 2.8 pt: three words a line at 57 pt.
  const auto p = paragraph(repeat_words("אבג", 8));
  std::vector<LineBreakTrace> trace;
  const auto lines =
      layout_paragraph(kNoFaces, p, nullptr, uniform_line_shape(57), 10, 13, nullptr, &trace);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[2].adjustment_ratio, 0.0f);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(lines[i].is_rtl);
    EXPECT_NEAR(lines[i].width, 57, 0.01) << i;
    EXPECT_NEAR(advance_sum(lines[i]), 57, 0.01) << i;
    EXPECT_NEAR(lines[i].glyphs.front().x, 0, 1e-4) << i;
    EXPECT_EQ(lines[i].text, "אבג אבג אבג");
    EXPECT_FALSE(std::isnan(trace[i].demerits));
    EXPECT_GT(trace[i].adjustment_ratio, 1.0f);
  }
  // The last line keeps its natural width, flush with the right edge.
  EXPECT_NEAR(lines[2].width, 35.8, 1e-3);
  EXPECT_NEAR(lines[2].glyphs.front().x + advance_sum(lines[2]), 57, 1e-3);
  // Visual order: the leftmost glyphs come from the line's last word (bytes
  // 14..19), the rightmost from its first (bytes 0..5).
  EXPECT_GE(lines[0].glyphs.front().cluster, 14u);
  EXPECT_LT(lines[0].glyphs.back().cluster, 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].line_index, i);
    EXPECT_FLOAT_EQ(lines[i].baseline_y, 13.0f * static_cast<float>(i + 1));
    EXPECT_FLOAT_EQ(lines[i].height, 13);
    EXPECT_EQ(lines[i].paragraph_id, p.id);
    EXPECT_FALSE(lines[i].is_drop_cap);
  }
}

TEST(LayoutParagraph, RealFaceJustifiesToTheMeasure) {
  const FontChain chain = font_chain_for_family(testing::font_store(), "Frank Ruhl Libre");
  const auto p = paragraph(repeat_words("בראשית ברא אלהים את השמים ואת הארץ", 4));
  const auto lines =
      layout_paragraph(chain, p, nullptr, uniform_line_shape(150), 11, 14.3f, nullptr);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].fonts.front(), "Frank Ruhl Libre");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_NEAR(lines[i].width, 150, 0.05) << i;
  EXPECT_LT(lines.back().width, 150);
  EXPECT_NEAR(lines.back().glyphs.front().x + advance_sum(lines.back()), 150, 0.01);
  ASSERT_EQ(lines[0].visual_runs.size(), 1u);
  EXPECT_EQ(lines[0].visual_runs[0].color_css, "#000000");
  EXPECT_EQ(lines[0].visual_runs[0].font_weight, 400);
  EXPECT_EQ(lines[0].visual_runs[0].text, lines[0].text);
  // The paragraph's lines read one list of fonts and one of colours: a book
  // of some ten thousand lines does not copy them line by line.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].fonts.shares_buffer_with(lines[0].fonts)) << i;
    EXPECT_TRUE(lines[i].colors.shares_buffer_with(lines[0].colors)) << i;
  }
}

TEST(LayoutParagraph, AlignmentPlacesThePen) {
  // One word of 27.5 pt in a 40 pt measure indented by 5.
  LineShape shape = uniform_line_shape(40);
  shape.indents = {5};
  struct Case {
    core::Alignment alignment;
    float first_x;
  };
  const Case cases[] = {
      {core::Alignment::Right, 5 + 12.5f},
      {core::Alignment::Left, 5},
      {core::Alignment::Center, 5 + 6.25f},
      {core::Alignment::Justified, 5 + 12.5f},  // last line of a right-to-left paragraph
  };
  for (const auto& c : cases) {
    const auto style = body_with(c.alignment);
    const auto lines =
        layout_paragraph(kNoFaces, paragraph("אבגדה"), &style, shape, 10, 13, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].glyphs.front().x, c.first_x, 1e-4) << static_cast<int>(c.alignment);
    EXPECT_FLOAT_EQ(lines[0].x_offset, 5);
  }
  // A right-aligned line wider than the measure never starts left of the indent.
  const auto style = body_with(core::Alignment::Right);
  const auto wide = layout_paragraph(kNoFaces, paragraph("אבגדהוזחט"), &style,
                                     uniform_line_shape(20), 10, 13, nullptr);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_FLOAT_EQ(wide[0].glyphs.front().x, 0);
}

TEST(LayoutParagraph, IndentsNarrowAndPlaceEveryLine) {
  // A 100 pt measure at 10 pt: Hebrew words of 16.5 pt, Latin ones of 13.5,
  // spaces of 2.8. Line k stands at x_offset = its indent from the measure's
  // left edge and is set within [x_offset, x_offset + its width].
  struct Case {
    const char* name;
    bool rtl;
    core::Alignment alignment;
    float start, end, first;
  };
  const Case cases[] = {
      {"quotation, rtl justified", true, core::Alignment::Justified, 18, 18, 0},
      {"quotation, ltr justified", false, core::Alignment::Justified, 18, 18, 0},
      {"list item, rtl", true, core::Alignment::Justified, 14, 0, 0},
      {"list item, ltr", false, core::Alignment::Justified, 14, 0, 0},
      {"first line, rtl", true, core::Alignment::Justified, 0, 0, 12},
      {"first line, ltr", false, core::Alignment::Justified, 0, 0, 12},
      {"hanging first line, rtl", true, core::Alignment::Justified, 20, 5, -20},
      {"hanging first line, ltr", false, core::Alignment::Justified, 20, 5, -20},
      {"right aligned, rtl", true, core::Alignment::Right, 10, 30, 6},
      {"left aligned, ltr", false, core::Alignment::Left, 10, 30, 6},
      {"centred, rtl", true, core::Alignment::Center, 10, 30, 6},
      {"centred, ltr", false, core::Alignment::Center, 10, 30, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::ParagraphStyle style = body_with(c.alignment);
    style.indent_start_pt = c.start;
    style.indent_end_pt = c.end;
    style.first_line_indent_pt = c.first;
    const auto p = paragraph(repeat_words(c.rtl ? "אבג" : "abc", 14));
    const auto lines = layout_paragraph(kNoFaces, p, &style, uniform_line_shape(100), 10, 13, nullptr);
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      SCOPED_TRACE(k);
      const LineLayout& line = lines[k];
      const float lead = c.start + (k == 0 ? c.first : 0.0f);
      const float measure = 100 - lead - c.end;
      const float indent = c.rtl ? c.end : lead;
      const bool last = k + 1 == lines.size();
      EXPECT_EQ(line.is_rtl, c.rtl);
      EXPECT_FLOAT_EQ(line.x_offset, indent);
      const float left = line.glyphs.front().x;
      const float right = testing::right_edge(line);
      EXPECT_GE(left, indent - 1e-3f);
      EXPECT_LE(right, indent + measure + 1e-3f);
      // The start side: the right edge of a right-to-left line, the left of
      // a left-to-right one, whatever the alignment puts there.
      const float start_edge = c.rtl ? 100 - lead : lead;
      switch (c.alignment) {
        case core::Alignment::Justified:
          if (!last) {
            // Latin words of one length cannot always be stretched to fill.
            if (c.rtl)
              EXPECT_NEAR(line.width, measure, 0.01);
            else
              EXPECT_GT(line.width, measure - 10);
            EXPECT_NEAR(left, indent, 0.01);
          }
          EXPECT_NEAR(c.rtl ? right : left, start_edge, 0.01);
          break;
        case core::Alignment::Right:
          EXPECT_NEAR(right, indent + measure, 0.01);
          break;
        case core::Alignment::Left:
          EXPECT_NEAR(left, indent, 0.01);
          break;
        case core::Alignment::Center:
          EXPECT_NEAR((left + right) / 2, indent + measure / 2, 0.01);
          break;
      }
    }
  }
}

TEST(LayoutParagraph, IndentsFromPatchesAndAtTheirBounds) {
  const auto p_rtl = paragraph(repeat_words("אבג", 10));
  core::ParagraphStyle quotation = core::default_body_style();
  quotation.indent_start_pt = 18;
  quotation.indent_end_pt = 18;
  // A patch's indent wins over the style's.
  core::ParagraphNode patched = p_rtl;
  core::StylePatch patch;
  patch.indent_end_pt = 0;
  patch.first_line_indent_pt = 9;
  patched.style_patches.push_back(patch);
  auto lines = layout_paragraph(kNoFaces, patched, &quotation, uniform_line_shape(100), 10, 13, nullptr);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0].x_offset, 0);
  EXPECT_NEAR(testing::right_edge(lines[0]), 100 - 18 - 9, 0.01);
  EXPECT_NEAR(lines[0].glyphs.front().x, 0, 0.01);
  EXPECT_NEAR(testing::right_edge(lines[1]), 100 - 18, 0.01);

  // Indents wider than the measure leave a narrow line, never an empty
  // paragraph; a non-finite indent counts as none.
  core::ParagraphStyle squeezed = core::default_body_style();
  squeezed.indent_start_pt = 60;
  squeezed.indent_end_pt = 60;
  lines = layout_paragraph(kNoFaces, p_rtl, &squeezed, uniform_line_shape(100), 10, 13, nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_FLOAT_EQ(lines[0].x_offset, 60);
  squeezed.indent_start_pt = std::numeric_limits<float>::quiet_NaN();
  squeezed.indent_end_pt = std::numeric_limits<float>::infinity();
  const auto plain = layout_paragraph(kNoFaces, p_rtl, nullptr, uniform_line_shape(100), 10, 13, nullptr);
  lines = layout_paragraph(kNoFaces, p_rtl, &squeezed, uniform_line_shape(100), 10, 13, nullptr);
  ASSERT_EQ(lines.size(), plain.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_FLOAT_EQ(lines[k].x_offset, plain[k].x_offset);
    EXPECT_FLOAT_EQ(lines[k].glyphs.front().x, plain[k].glyphs.front().x);
  }

  // The indents combine with a shape of its own: each line keeps its own
  // width and indent, less the paragraph's.
  LineShape shape;
  shape.widths = {80, 90};
  shape.indents = {4, 2};
  core::ParagraphStyle ltr = body_with(core::Alignment::Left);
  ltr.indent_start_pt = 10;
  ltr.first_line_indent_pt = 5;
  lines = layout_paragraph(kNoFaces, paragraph(repeat_words("abc", 14)), &ltr, shape, 10, 13, nullptr);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[0].x_offset, 4 + 10 + 5);
  EXPECT_FLOAT_EQ(lines[1].x_offset, 2 + 10);
  EXPECT_FLOAT_EQ(lines[2].x_offset, 2 + 10);
}

TEST(LayoutParagraph, OpticalMarginsWidenAJustifiedLine) {
  // Left to right; every word starts with a comma (5 pt, left fraction 0.6).
  auto p = paragraph(repeat_words(",aa", 6));
  core::StylePatch patch;
  patch.optical_margin = core::OpticalMarginConfig{true, 1.0f, true, true};
  p.style_patches.push_back(patch);
  const auto lines =
      layout_paragraph(kNoFaces, p, nullptr, uniform_line_shape(48), 10, 13, nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].is_rtl);
  EXPECT_EQ(lines[0].glyphs.front().character, U',');
  EXPECT_NEAR(lines[0].glyphs.front().x, -3, 1e-4);
  EXPECT_NEAR(lines[0].width, 51, 0.01);
}

TEST(LayoutParagraph, NoBreakSpacesStayInsideWords) {
  const auto lines = layout_paragraph(kNoFaces, paragraph("אב\u00A0גד הו"), nullptr,
                                      uniform_line_shape(200), 10, 13, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  int spaces = 0;
  for (const auto& g : lines[0].glyphs) spaces += g.character == U' ' ? 1 : 0;
  EXPECT_EQ(spaces, 1);
  EXPECT_EQ(lines[0].text, "אב\u00A0גד הו");
}

TEST(LayoutParagraph, LineBreaksInsideAParagraphEndTheirLines) {
  // At 10 pt a word of three Hebrew letters is 16.5 pt and a space 2.8 pt;
  // the 57 pt measure holds three words a line.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string w = "אבג";
  const Case cases[] = {
      {"a line feed", w + " " + w + "\n" + w, {w + " " + w, w}},
      {"a line separator", w + "\u2028" + w + " " + w, {w, w + " " + w}},
      {"a carriage return and line feed", w + "\r\n" + w, {w, w}},
      {"two in a row make no empty line", w + "\n\n" + w, {w, w}},
      {"spaces around the break", w + " \n " + w, {w, w}},
      {"one at the end makes no empty last line", w + " " + w + "\n", {w + " " + w}},
      {"after a line that wrapped", repeat_words(w, 4) + "\n" + w, {repeat_words(w, 3), w, w}},
  };
  // One before any word makes no empty first line either (the direction of
  // such a paragraph is its own matter: only the lines are compared).
  const auto leading = layout_paragraph(kNoFaces, paragraph("\n" + w), nullptr, uniform_line_shape(57), 10, 13, nullptr);
  ASSERT_EQ(leading.size(), 1u);
  EXPECT_EQ(leading[0].text, w);
  const auto style = body_with(core::Alignment::Justified);
  for (const auto& c : cases) {
    const auto lines =
        layout_paragraph(kNoFaces, paragraph(c.text), &style, uniform_line_shape(57), 10, 13, nullptr);
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.text);
    EXPECT_EQ(texts, c.lines) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A line ended by a break is set at its natural width, flush with the
      // right edge, as a last line is; only a wrapped line fills the measure.
      const bool wrapped = lines[i].text == repeat_words(w, 3);
      const float natural = wrapped ? 57.0f : 16.5f * (lines[i].text == w ? 1 : 2) + (lines[i].text == w ? 0 : 2.8f);
      EXPECT_NEAR(advance_sum(lines[i]), natural, 0.01) << c.name << " line " << i;
      EXPECT_NEAR(lines[i].glyphs.front().x + advance_sum(lines[i]), 57, 0.01) << c.name << " line " << i;
      for (const auto& g : lines[i].glyphs) EXPECT_NE(g.character, U'\n') << c.name;
    }
  }
}

TEST(LayoutParagraph, VisualRunsMergeNearlyEqualSizesAndGlue) {
  auto p = paragraph("אבג דהו זחט");
  core::TextSpan nearly;
  nearly.start = 4;
  nearly.end = 7;
  nearly.format.font_size_pt = 11.005f;
  core::TextSpan larger;
  larger.start = 8;
  larger.end = 11;
  larger.format.font_size_pt = 12.0f;
  p.spans = {nearly, larger};
  const auto lines =
      layout_paragraph(kNoFaces, p, nullptr, uniform_line_shape(300), 11, 14, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].visual_runs.size(), 2u);
  EXPECT_EQ(lines[0].visual_runs[0].text, "אבג דהו ");
  EXPECT_EQ(lines[0].visual_runs[1].text, "זחט");
  EXPECT_FLOAT_EQ(lines[0].visual_runs[1].font_size_pt, 12);
  EXPECT_EQ(lines[0].visual_runs[0].font_family, "Frank Ruhl Libre") << "a run without a face";
}

TEST(LayoutParagraph, AttachmentLines) {
  core::ImageAttachment image;
  image.asset_path = "assets/a.png";
  image.width_pt = 500;
  image.height_pt = 80;
  core::OrnamentRef before;
  before.ornament_id = "o";
  before.width_pt = 0.5f;
  before.height_pt = 0;
  before.placement = core::OrnamentPosition::BeforeParagraph;

  auto blank = paragraph(" \t\u3000");
  blank.image = image;
  auto lines = layout_paragraph(kNoFaces, blank, nullptr, uniform_line_shape(300), 10, 13, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].is_rtl);
  EXPECT_EQ(lines[0].line_index, 0u);
  EXPECT_FLOAT_EQ(lines[0].width, 300) << "clamped to the column";
  EXPECT_FLOAT_EQ(lines[0].height, 80);
  EXPECT_TRUE(lines[0].glyphs.empty());

  auto text = paragraph("abc def");
  text.image = image;
  text.ornament = before;
  lines = layout_paragraph(kNoFaces, text, nullptr, uniform_line_shape(300), 10, 13, nullptr);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[0].width, 1) << "ornament first, at least 1 x 1";
  EXPECT_FLOAT_EQ(lines[0].height, 1);
  EXPECT_EQ(lines[1].text, "abc def");
  EXPECT_FALSE(lines[1].is_rtl);
  EXPECT_FALSE(lines[2].is_rtl);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i].line_index, i);

  // An invalid shape gives nothing, not even the attachments.
  EXPECT_TRUE(
      layout_paragraph(kNoFaces, blank, nullptr, uniform_line_shape(0), 10, 13, nullptr).empty());
  EXPECT_TRUE(
      layout_paragraph(kNoFaces, blank, nullptr, uniform_line_shape(std::nanf("")), 10, 13, nullptr)
          .empty());
  EXPECT_TRUE(layout_paragraph(kNoFaces, paragraph("   "), nullptr, uniform_line_shape(300), 10, 13,
                               nullptr)
                  .empty());
}

TEST(LayoutParagraph, InvalidSizesFallBack) {
  const auto lines = layout_paragraph(kNoFaces, paragraph("אב"), nullptr, uniform_line_shape(300),
                                      std::numeric_limits<float>::quiet_NaN(), -1, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].glyphs[0].height, 11);
  EXPECT_FLOAT_EQ(lines[0].height, 14.3f);
}

TEST(AssembleLine, GlueOnlyAndEmptyLines) {
  const std::vector<KnuthPlassItem> items{Glue{3, 1, 1}, Glue{3, 1, 1}, Penalty{0, -10000, false}};
  std::vector<RunStyle> styles(3);
  styles[1].offset = 7;
  const std::vector<core::Color> palette{core::DeviceCmyk{0, 0, 0, 1}};
  LineMaterial material;
  material.items = items;
  material.run_styles = styles;
  material.palette = palette;
  material.paragraph_color = palette[0];
  material.space_glyph = 42;
  material.space_width = 2.5f;
  material.alignment = core::Alignment::Left;

  LineBreak glue_only{0, 3, 6, 100, 0, 0};
  const LineLayout spaces = assemble_line(material, glue_only, 0, true);
  EXPECT_EQ(spaces.text, "  ");
  ASSERT_EQ(spaces.glyphs.size(), 2u);
  EXPECT_EQ(spaces.glyphs[1].glyph_id, 42u);
  EXPECT_EQ(spaces.glyphs[1].cluster, 7u);
  EXPECT_EQ(spaces.glyphs[1].character, U' ');
  EXPECT_FLOAT_EQ(spaces.width, 5);
  ASSERT_EQ(spaces.visual_runs.size(), 1u);
  EXPECT_EQ(spaces.visual_runs[0].font_family, "Frank Ruhl Libre");

  const LineLayout empty = assemble_line(material, LineBreak{2, 2, 0, 100, 0, 0}, 1, true);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_TRUE(empty.text.empty());
  EXPECT_EQ(empty.width, 0);
  EXPECT_FLOAT_EQ(empty.baseline_y, 2 * material.line_height);
}

TEST(AssembleLine, JustifiedLastLineIsTightenedOnlyWhenTooWide) {
  // Two words of ten 5 pt glyphs and a 2.5 pt space: 102.5 pt natural.
  const std::vector<ShapedGlyph> glyphs(10, ShapedGlyph{'x', 7, 0, 5, 0, 0, 0});
  const Box word{"xxxxxxxxxx", glyphs, 50};
  const std::vector<KnuthPlassItem> items{word, Glue{2.5f, 1, 0.5f}, word};
  const std::vector<RunStyle> styles(3);
  const std::vector<core::Color> palette{core::DeviceCmyk{0, 0, 0, 1}};
  LineMaterial material;
  material.items = items;
  material.run_styles = styles;
  material.palette = palette;
  material.paragraph_color = palette[0];
  material.space_width = 2.5f;
  material.font_size = 11;
  material.alignment = core::Alignment::Justified;
  material.is_rtl = true;

  struct Case {
    const char* name;
    float measure;
    float width;  // of the laid-out line
    float pen;    // where its first glyph starts
  };
  const Case cases[] = {{"too wide: tightened to the measure", 100, 100, 0},
                        {"short: natural width, flush right", 110, 102.5f, 7.5f}};
  for (const auto& c : cases) {
    const LineLayout line =
        assemble_line(material, LineBreak{0, 3, 102.5f, c.measure, 0, 0}, 0, true);
    EXPECT_NEAR(line.width, c.width, 0.001) << c.name;
    ASSERT_FALSE(line.glyphs.empty());
    EXPECT_NEAR(line.glyphs.front().x, c.pen, 0.001) << c.name;
  }
}

TEST(LayoutParagraph, LastLineConstraintOnlyForAShapeWithoutItsOwn) {
  const core::LastLineConstraintConfig config{30, 0.5f, 0, true};
  const LineShape taken = with_last_line_constraint(uniform_line_shape(100), config);
  EXPECT_EQ(taken.min_words, 1u);
  EXPECT_FLOAT_EQ(taken.min_width_pt, 30);
  EXPECT_FLOAT_EQ(taken.min_width_ratio, 0.5f);
  EXPECT_FLOAT_EQ(taken.last_line_max_ratio, 1);
  EXPECT_TRUE(taken.balance_slack);

  LineShape own = uniform_line_shape(100);
  own.min_width_pt = 10;
  const LineShape kept = with_last_line_constraint(own, config);
  EXPECT_FLOAT_EQ(kept.min_width_pt, 10);
  EXPECT_FALSE(kept.balance_slack);
}

}  // namespace
}  // namespace vmr::typeset
