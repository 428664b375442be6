/*
 * Checks how a paragraph's break, odd-page, spacing, keep and direction settings are settled from
 * its style, its own overrides, its section and the document. Each test starts from a small
 * document of two sections with one style, changes the settings it is about, and reads the result
 * off the laid-out paragraph. The helper that makes that paragraph prepares the node first, so
 * style resolution is part of what is tested. The last test asks the section rule directly,
 * without a paragraph.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pages/page_rules.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::typeset {
namespace {

using core::PageBreakMode;

core::DocumentRoot two_sections() {
  core::DocumentRoot document;
  core::ParagraphStyle style = core::default_body_style();
  style.id = "body";
  // Negative on purpose: the result must hold it at 0, while the positive space after passes
  // through unchanged.
  style.space_before_pt = -3;
  style.space_after_pt = 4;
  style.keep_with_next = true;
  style.orphan_control = 3;
  document.paragraph_styles = {style};
  // Two sections are needed because a section's own page settings count from the second one on;
  // index 0 serves as the counter-example.
  document.sections.resize(2);
  return document;
}

LaidOutParagraph make_laid_out_paragraph(const core::DocumentRoot& document,
                                         std::size_t section_index,
                                         const core::ParagraphNode& paragraph,
                                         std::size_t paragraph_index, std::string flow_id,
                                         std::vector<LineLayout> lines, bool section_odd) {
  // The qualified name picks the function under test, which takes a prepared paragraph, and not
  // this helper of the same name, which takes the node. An empty font store is enough, since the
  // lines are handed in ready-made.
  return typeset::make_laid_out_paragraph(
      document, section_index, prepare_paragraph(FontStore{}, document, paragraph),
      paragraph_index, std::move(flow_id), std::move(lines), section_odd);
}

core::ParagraphNode body_paragraph() {
  core::ParagraphNode p;
  p.id = core::Ulid{5, 6};
  p.style_id = "body";
  p.text = "שלום";
  return p;
}

// Odd-page starts and the break mode are two separate results. A style that breaks to an odd page
// sets both, while an override with the same mode sets only the odd-page start and leaves the mode
// at Auto. The section's wish counts for paragraph 0 alone, which is why the plain case uses
// paragraph 3 with the wish switched on.
TEST(LaidOutParagraph, OddPagesAndPageBreaks) {
  struct Case {
    const char* name;
    std::function<void(core::DocumentRoot&, core::ParagraphNode&)> set_up;
    std::size_t section_index;
    std::size_t paragraph_index;
    bool section_asks_for_odd;
    bool starts_on_odd_page;
    PageBreakMode page_break_mode;
  };
  auto overrides = [](core::ParagraphNode& p) -> core::LayoutLockOverrides& {
    // Emplacing only when nothing is there keeps overrides that were set earlier; a second emplace
    // would reset them.
    if (!p.overrides) p.overrides.emplace();
    return *p.overrides;
  };
  const Case cases[] = {
      {"plain", [](auto&, auto&) {}, 1, 3, true, false, PageBreakMode::Auto},
      {"first of a section that asks", [](auto&, auto&) {}, 1, 0, true, true, PageBreakMode::Auto},
      {"style forces odd", [](auto& d, auto&) { d.paragraph_styles[0].force_odd_page = true; }, 1,
       3, false, true, PageBreakMode::Auto},
      {"style breaks to odd",
       [](auto& d, auto&) { d.paragraph_styles[0].break_before = PageBreakMode::OddPage; }, 1, 3,
       false, true, PageBreakMode::OddPage},
      {"override forces odd",
       [&](auto&, auto& p) { overrides(p).force_odd_page_break_before = true; }, 1, 3, false, true,
       PageBreakMode::Auto},
      {"override mode odd",
       [&](auto&, auto& p) { overrides(p).page_break_mode = PageBreakMode::OddPage; }, 1, 3, false,
       true, PageBreakMode::Auto},
      {"override forces a page",
       [&](auto&, auto& p) { overrides(p).force_page_break_before = true; }, 1, 3, false, false,
       PageBreakMode::Page},
      {"override mode page over the style's even page",
       [&](auto& d, auto& p) {
         d.paragraph_styles[0].break_before = PageBreakMode::EvenPage;
         overrides(p).page_break_mode = PageBreakMode::Page;
       },
       1, 3, false, false, PageBreakMode::Page},
      {"the style's break",
       [](auto& d, auto&) { d.paragraph_styles[0].break_before = PageBreakMode::EvenPage; }, 1, 3,
       false, false, PageBreakMode::EvenPage},
      {"a later section's own break replaces it for its first paragraph",
       [&](auto& d, auto& p) {
         // Both breaks are set so that the result shows which one wins: the section's EvenPage,
         // not the override's Page.
         d.sections[1].page_break_mode = PageBreakMode::EvenPage;
         overrides(p).force_page_break_before = true;
       },
       1, 0, false, false, PageBreakMode::EvenPage},
      {"but not in the first section",
       [](auto& d, auto&) { d.sections[0].page_break_mode = PageBreakMode::Page; }, 0, 0, false,
       false, PageBreakMode::Auto},
  };
  for (const Case& c : cases) {
    // The document and paragraph are built anew for each case because set_up changes them in
    // place, and it has to run before the paragraph is prepared.
    core::DocumentRoot document = two_sections();
    core::ParagraphNode p = body_paragraph();
    c.set_up(document, p);
    const LaidOutParagraph laid_out = make_laid_out_paragraph(
        document, c.section_index, p, c.paragraph_index, "main", {}, c.section_asks_for_odd);
    EXPECT_EQ(laid_out.starts_on_odd_page, c.starts_on_odd_page) << c.name;
    EXPECT_EQ(laid_out.page_break_mode, c.page_break_mode) << c.name;
  }
}

TEST(LaidOutParagraph, CarriesTheResolvedStyle) {
  core::DocumentRoot document = two_sections();
  core::ParagraphNode p = body_paragraph();
  // This keep comes from the paragraph's override and keep_with_next from the style, so the checks
  // below cover both sources in one result.
  p.overrides.emplace().keep_lines_together = true;
  p.image = core::ImageAttachment{"plate.png", 100, 50, 400, 200, core::Alignment::Center, {}};
  std::vector<LineLayout> lines(2);
  LaidOutParagraph out = make_laid_out_paragraph(document, 1, p, 4, "notes", lines, false);
  EXPECT_EQ(out.paragraph_id, p.id);
  EXPECT_EQ(out.flow_id, "notes");
  EXPECT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.image, p.image);
  EXPECT_EQ(out.section_index, 1u);
  EXPECT_EQ(out.paragraph_index, 4u);
  EXPECT_EQ(out.space_before_pt, 0.0f);  // held at 0
  EXPECT_EQ(out.space_after_pt, 4.0f);
  EXPECT_TRUE(out.keep_with_next);
  EXPECT_TRUE(out.keep_lines_together);
  EXPECT_EQ(out.orphan_control, 3);
  // The fixture never sets an alignment, so this one comes from the default body style. The
  // image's Center must not leak into it.
  EXPECT_EQ(out.alignment, core::Alignment::Justified);

  // Direction: the style's, else the document's progression.
  EXPECT_TRUE(out.is_rtl);
  // No direction is set on the style yet, so changing the progression is enough to flip the
  // result. Once the style has its own direction, the progression no longer counts.
  document.metadata.progression = core::Direction::Ltr;
  EXPECT_FALSE(make_laid_out_paragraph(document, 1, p, 4, "main", {}, false).is_rtl);
  document.paragraph_styles[0].direction = core::Direction::Rtl;
  EXPECT_TRUE(make_laid_out_paragraph(document, 1, p, 4, "main", {}, false).is_rtl);
}

TEST(LaidOutParagraph, WhichSectionsAskForOddPages) {
  core::SectionNode section;
  EXPECT_FALSE(section_asks_for_odd_pages(section, 1, false));
  EXPECT_TRUE(section_asks_for_odd_pages(section, 1, true));
  EXPECT_FALSE(section_asks_for_odd_pages(section, 0, true));  // the first section never does
  section.start_on_odd_page = true;
  EXPECT_TRUE(section_asks_for_odd_pages(section, 2, false));
  // Switched off again so that the OddPage break mode alone has to give the answer.
  section.start_on_odd_page = false;
  section.page_break_mode = PageBreakMode::OddPage;
  EXPECT_TRUE(section_asks_for_odd_pages(section, 2, false));
}

}  // namespace
}  // namespace vmr::typeset
