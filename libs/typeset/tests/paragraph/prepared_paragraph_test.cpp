/*
 * Checks what prepare_paragraph settles before a paragraph is laid out: its resolved style, the
 * face, size and leading it is set in, and its direction. The first test runs named and unnamed
 * styles with and without a patch, then swaps the face given for unstyled text; the second changes
 * the document's and the style's direction in turn.
 */
#include "vmr/typeset/paragraph/prepared_paragraph.hpp"

#include <gtest/gtest.h>

#include "paragraph_fixture.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::typeset {
namespace {

// A paragraph takes its style's face, size and leading only when it names a
// document style or patches its own; else it is set in the face it is given
// for unstyled text (the body default, or its flow's on a commentary page).
TEST(PreparedParagraph, StyledOrUnstyledFaces) {
  core::DocumentRoot document;
  core::ParagraphStyle bold = core::default_body_style();
  bold.id = "bold";
  bold.font_family = "David Libre";
  bold.font_weight = 700;
  bold.font_size_pt = 14;
  bold.line_height_pt = 18;
  document.paragraph_styles = {bold};
  // The patch sets the size alone, so a patched "bold" paragraph is 20 pt on the style's own 18 pt
  // leading.
  core::StylePatch larger;
  larger.font_size_pt = 20;
  struct Case {
    const char* name;
    std::string style_id;
    bool patched;
    float size, line_height;
    bool named;
  };
  // A patch on an unnamed style brings in the body style's leading as well; without one, both size
  // and leading come from the face for unstyled text, 11 on 14.5.
  const Case cases[] = {
      {"names a document style", "bold", false, 14, 18, true},
      {"names one and patches it", "bold", true, 20, 18, true},
      {"names none", "nothing", false, 11, 14.5f, false},
      {"names none but patches", "nothing", true, 20, core::default_body_style().line_height_pt,
       false},
  };
  for (const Case& c : cases) {
    core::ParagraphNode p;
    p.style_id = c.style_id;
    if (c.patched) p.style_patches = {larger};
    const PreparedParagraph got = prepare_paragraph(testing::font_store(), document, p);
    EXPECT_EQ(got.paragraph, &p) << c.name;
    // The result points into the document's style list and at the caller's paragraph, so both must
    // stay in place while it is used.
    EXPECT_EQ(got.named_style, c.named ? &document.paragraph_styles[0] : nullptr) << c.name;
    EXPECT_EQ(got.style, core::resolve_paragraph_style(p, document.paragraph_styles)) << c.name;
    EXPECT_FLOAT_EQ(got.font_size_pt, c.size) << c.name;
    EXPECT_FLOAT_EQ(got.line_height_pt, c.line_height) << c.name;
    if (c.named) {
      EXPECT_EQ(got.face, resolve_face_for_weight(testing::font_store(), "David Libre", 700));
    }
  }

  core::ParagraphNode plain;
  EXPECT_EQ(prepare_paragraph(testing::font_store(), document, plain).face, kDefaultFamily);
  const ParagraphFace commentary{"Noto Rashi Hebrew", 10.5f, 15.0f};
  const PreparedParagraph in_flow =
      prepare_paragraph(testing::font_store(), document, plain, commentary);
  EXPECT_EQ(in_flow.face, "Noto Rashi Hebrew");
  EXPECT_FLOAT_EQ(in_flow.font_size_pt, 10.5f);
  EXPECT_FLOAT_EQ(in_flow.line_height_pt, 15.0f);
}

// The style starts with no direction of its own, so the answer follows the progression until the
// last step sets one, which then wins over Rtl. An empty font store is enough, as direction needs
// no face.
TEST(PreparedParagraph, DirectionIsTheStylesElseTheDocuments) {
  core::DocumentRoot document;
  document.paragraph_styles = {core::default_body_style()};
  core::ParagraphNode p;
  p.style_id = document.paragraph_styles[0].id;
  document.metadata.progression = core::Direction::Ltr;
  EXPECT_FALSE(prepare_paragraph(FontStore{}, document, p).is_rtl);
  document.metadata.progression = core::Direction::Rtl;
  EXPECT_TRUE(prepare_paragraph(FontStore{}, document, p).is_rtl);
  document.paragraph_styles[0].direction = core::Direction::Ltr;
  EXPECT_FALSE(prepare_paragraph(FontStore{}, document, p).is_rtl);
}

}  // namespace
}  // namespace vmr::typeset
