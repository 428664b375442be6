/*
 * Builds sample documents of 0 and 14 paragraphs and checks their fixed shape, the paragraph keys
 * and the Hebrew texts. Two builds of the same size are compared to separate what repeats, texts
 * and keys, from what is new each time, the ids.
 */
#include <gtest/gtest.h>

#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/engine/sample_document.hpp"

namespace vmr::engine {
namespace {

const std::vector<core::ParagraphNode>& paragraphs(const core::DocumentRoot& d) {
  return d.sections.at(0).flows.at(0).paragraphs;
}

TEST(SampleDocument, ShapeTextsAndKeys) {
  const SharedDocument empty = build_sample_document(0);
  ASSERT_EQ(empty->sections.size(), 1u);
  EXPECT_EQ(empty->sections[0].name, "שער ראשון");
  EXPECT_EQ(empty->sections[0].page_style, "chapter-first");
  ASSERT_EQ(empty->sections[0].flows.size(), 1u);
  EXPECT_EQ(empty->sections[0].flows[0].id, "main");
  EXPECT_TRUE(paragraphs(*empty).empty());
  EXPECT_EQ(empty->metadata.title, "תלמוד בבלי - מסכת ברכות");
  EXPECT_EQ(empty->metadata.schema_version, "1.0");
  EXPECT_EQ(empty->paragraph_styles.size(), 1u);

  const SharedDocument a = build_sample_document(14);
  const SharedDocument b = build_sample_document(14);
  const auto& pa = paragraphs(*a);
  ASSERT_EQ(pa.size(), 14u);
  // The keys run from n to z for the first 13 paragraphs and go on with "zm", which as text still
  // sorts after "z".
  EXPECT_EQ(pa[0].index, "n");
  EXPECT_EQ(pa[1].index, "o");
  EXPECT_EQ(pa[2].index, "p");
  EXPECT_EQ(pa[12].index, "z");
  EXPECT_EQ(pa[13].index, "zm");
  // The texts repeat after five paragraphs: number 5 has the text of number 0, and 6 that of 1.
  EXPECT_EQ(pa[5].text, pa[0].text);
  EXPECT_EQ(pa[6].text, pa[1].text);
  EXPECT_NE(pa[0].text, pa[1].text);
  EXPECT_TRUE(pa[0].text.starts_with(core::normalize_hebrew_text("מֵאֵימָתַי")));
  // Normalizing again changes nothing, so the text is stored in its normalized form.
  EXPECT_EQ(pa[0].text, core::normalize_hebrew_text(pa[0].text));
  EXPECT_EQ(pa[0].style_id, "normal");
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].text, paragraphs(*b)[i].text);
    EXPECT_EQ(pa[i].index, paragraphs(*b)[i].index);
    EXPECT_NE(pa[i].id, paragraphs(*b)[i].id);
    if (i > 0) {
      EXPECT_NE(pa[i].id, pa[i - 1].id);
    }
  }
  EXPECT_NE(a->id, b->id);
}

}  // namespace
}  // namespace vmr::engine
