/*
 * Checks how paragraphs that are already broken into lines become pages: spacing, blank pages,
 * break tokens, frame names and the placing of images and ornaments. A test adds paragraph nodes
 * to the fixture, turns each into a list item with a chosen number of 12 pt lines, and moves the
 * list into the assembler along with the run's settings. The styles have to be in the document
 * before an item is made, because preparing a paragraph reads them. Section and paragraph numbers
 * are given by hand; the document's sections stay empty.
 */
#include "pages/page_assembly.hpp"

#include <gtest/gtest.h>

#include "vmr/core/style_resolution.hpp"

namespace vmr::typeset {
namespace {

class PageAssembly : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = new_typeset_engine(PageSetup{});
    // Styles a and b have different spaces on facing sides, 6 after a and 10 before b, so a sum, a
    // maximum and a minimum would give different results. The other two are copies of a that
    // differ in their page break.
    core::ParagraphStyle a = core::default_body_style();
    a.id = "a";
    a.space_before_pt = 0;
    a.space_after_pt = 6;
    core::ParagraphStyle b = a;
    b.id = "b";
    b.space_before_pt = 10;
    b.space_after_pt = 0;
    core::ParagraphStyle page = a;
    page.id = "page";
    page.break_before = core::PageBreakMode::Page;
    core::ParagraphStyle even = a;
    even.id = "even";
    even.break_before = core::PageBreakMode::EvenPage;
    document_.paragraph_styles = {a, b, page, even};
    document_.sections.resize(2);
  }

  const core::ParagraphNode& add(std::string style, std::string text = "abc") {
    // Each node has its own allocation, so the reference returned here stays valid when the vector
    // grows.
    auto p = std::make_unique<core::ParagraphNode>();
    p->id = core::Ulid{0, nodes_.size() + 1};
    p->style_id = std::move(style);
    p->text = std::move(text);
    nodes_.push_back(std::move(p));
    return *nodes_.back();
  }

  ParagraphLines lines_of(const core::ParagraphNode& p, std::size_t count, std::size_t section = 0,
                          std::size_t index = 0) {
    // The item keeps only a plain pointer to the prepared paragraph. The fixture owns it through
    // prepared_, so it outlives the call to the assembler.
    prepared_.push_back(
        std::make_unique<PreparedParagraph>(prepare_paragraph(engine_->font_store(), document_, p)));
    ParagraphLines out;
    out.prepared = prepared_.back().get();
    out.section_index = section;
    out.paragraph_index = index;
    out.flow_id = "main";
    for (std::size_t i = 0; i < count; ++i) {
      LineLayout line;
      line.height = 12;
      // Some text marks an ordinary line; the image test empties it to mark the lines that hold
      // attachments.
      line.text = "x";
      line.paragraph_id = p.id;
      out.lines.push_back(line);
    }
    return out;
  }

  std::unique_ptr<TypesetEngine> engine_;
  core::DocumentRoot document_;
  std::vector<std::unique_ptr<core::ParagraphNode>> nodes_;
  std::vector<std::unique_ptr<PreparedParagraph>> prepared_;
};

TEST_F(PageAssembly, SpacingBetweenParagraphsIsTheLargerOfTheTwo) {
  std::vector<ParagraphLines> list;
  list.push_back(lines_of(add("a"), 1));
  list.push_back(lines_of(add("b"), 1, 0, 1));
  // A paragraph without lines passes the larger space on.
  list.push_back(lines_of(add("b"), 0, 0, 2));
  list.push_back(lines_of(add("a"), 1, 0, 3));
  const auto pages = assemble_pages(*engine_, document_, std::move(list), AssemblyRun{});
  ASSERT_EQ(pages.size(), 1u);
  const auto& lines = pages[0].frames[0].lines;
  ASSERT_EQ(lines.size(), 3u);
  // The gap is max(6, 10) = 10, not 16. The next gap is again 10: the empty b brings its space
  // before, and neither its own space after nor the last paragraph's space before is larger.
  EXPECT_FLOAT_EQ(lines[1].baseline_y, 12 + 10 + 12);
  EXPECT_FLOAT_EQ(lines[2].baseline_y, 34 + 10 + 12);
  EXPECT_EQ(pages[0].frames[0].frame_id, "frame_1_main");
}

TEST_F(PageAssembly, LaterSectionStartsOnAnOddPage) {
  document_.sections[1].start_on_odd_page = true;
  for (const std::size_t first : {1u, 2u}) {
    std::vector<ParagraphLines> list;
    list.push_back(lines_of(add("a"), 1, 0, 0));
    list.push_back(lines_of(add("a"), 1, 1, 0));
    // The run's first field is the number of the first page. With 1, section 1 would fall on page
    // 2, so a blank is put in and the text goes to page 3; with 2 it falls on page 3 by itself.
    const auto pages = assemble_pages(*engine_, document_, std::move(list),
                                      AssemblyRun{first, false, nullptr, true});
    // Page `first` holds section 0; section 1 needs an odd page after it.
    if (first == 1) {
      ASSERT_EQ(pages.size(), 3u);
      EXPECT_TRUE(pages[1].is_blank);
      EXPECT_TRUE(pages[1].frames.empty());
      EXPECT_FALSE(pages[2].is_blank);
    } else {
      ASSERT_EQ(pages.size(), 2u);
      EXPECT_FALSE(pages[1].is_blank);
    }
  }
  // The document's first section never asks through its section.
  document_.sections[0].start_on_odd_page = true;
  std::vector<ParagraphLines> list;
  list.push_back(lines_of(add("a"), 1, 0, 0));
  // Starting on page 2 makes the check count: if the first section did ask, a blank page would
  // come before the text.
  const auto pages =
      assemble_pages(*engine_, document_, std::move(list), AssemblyRun{2, true, nullptr, true});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(pages[0].is_blank);
}

TEST_F(PageAssembly, PageBreaksThatTheStyleAsksFor) {
  // Five one-line paragraphs of a style that breaks before: five pages.
  std::vector<ParagraphLines> list;
  for (std::size_t k = 0; k < 5; ++k) list.push_back(lines_of(add("page"), 1, 0, k));
  auto pages =
      assemble_pages(*engine_, document_, std::move(list), AssemblyRun{1, false, nullptr, true});
  // The first paragraph also asks for a break, but at the very start this must not make an empty
  // page, or there would be six.
  ASSERT_EQ(pages.size(), 5u);
  for (const PageLayout& page : pages) EXPECT_FALSE(page.is_blank);

  // An even-page paragraph after one of one page and of two (59 lines of
  // 12 pt fill a page): on page 2, or on page 4 after a blank page 3.
  struct Case {
    std::size_t lines_before;
    std::size_t pages;
  };
  // 59 lines take 708 pt of the 714.33 pt available, and a 60th would need 720. So 70 lines fill
  // page 1 and put 11 on page 2, and the next even page is 4.
  for (const Case c : {Case{1, 2}, Case{70, 4}}) {
    // The list was moved from on the way into the assembler, so it is cleared before it is used
    // again.
    list.clear();
    list.push_back(lines_of(add("a"), c.lines_before, 0, 0));
    list.push_back(lines_of(add("even"), 1, 0, 1));
    pages =
        assemble_pages(*engine_, document_, std::move(list), AssemblyRun{1, false, nullptr, true});
    ASSERT_EQ(pages.size(), c.pages) << c.lines_before;
    EXPECT_EQ(pages.back().frames[0].lines.size(), 1u);
    for (std::size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(pages[i].is_blank, c.pages == 4 && i == 2) << c.lines_before << " page " << i + 1;
  }
}

TEST_F(PageAssembly, BreakTokenCountsCharacters) {
  // No content height: one line a page, so every line's token is a page's.
  PageSetup flat;
  // The two margins use up the whole page height, which leaves no room for content.
  flat.page_height_pt = flat.margin_top_pt + flat.margin_bottom_pt;
  const auto engine = new_typeset_engine(flat);
  // Hebrew letters take two bytes: byte 6 starts the fourth letter, byte 7
  // is inside it.
  const core::ParagraphNode& p = add("a", "אבגדהו");
  ParagraphLines item = lines_of(p, 3, 1, 4);
  auto glyph = [](std::uint32_t cluster) {
    PositionedGlyph g;
    g.cluster = cluster;
    return g;
  };
  // The token takes the smallest cluster of the next page's first line, not the first glyph's:
  // byte 6 has three letters before it, so the offset is 3. Glyphs of a right-to-left line need
  // not begin with the smallest cluster.
  item.lines[1].glyphs = {glyph(8), glyph(6)};
  item.lines[2].glyphs = {glyph(7)};
  std::vector<ParagraphLines> list;
  list.push_back(std::move(item));
  const auto pages = assemble_pages(*engine, document_, std::move(list), AssemblyRun{});
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_TRUE(pages[0].break_token);
  const BreakToken expected{1, 4, 3, p.id};
  EXPECT_EQ(*pages[0].break_token, expected);
  // Byte 7 does not start a character, so the offset falls back to 0. The last page has no token
  // because no line follows it.
  EXPECT_EQ(pages[1].break_token->char_offset, 0u);
  EXPECT_FALSE(pages[2].break_token);
}

TEST_F(PageAssembly, MakePageNamesItsFrameAndMirrorsEvenPages) {
  // The height of 100 goes to the frame as given. Page 7 is odd and has the inside margin on its
  // left; page 8 has the outside margin there.
  const PageLayout odd = make_page(*engine_, 7, 100, {}, std::nullopt, "main");
  EXPECT_EQ(odd.frames[0].frame_id, "frame_7_main");
  EXPECT_NEAR(odd.frames[0].rect.x, 85.04, 0.01);
  EXPECT_FLOAT_EQ(odd.frames[0].rect.height, 100);
  const PageLayout even = make_page(*engine_, 8, 100, {}, std::nullopt, "main");
  EXPECT_NEAR(even.frames[0].rect.x, 56.69, 0.01);
  EXPECT_FLOAT_EQ(even.dimensions.width, engine_->page_setup().page_width_pt);
}

TEST_F(PageAssembly, ImagesAndOrnamentsLandOnTheirLines) {
  // The node was created non-const and is owned by the fixture, so writing through the cast is
  // allowed. Its attachments are set before lines_of prepares it.
  core::ParagraphNode& p = const_cast<core::ParagraphNode&>(add("a"));
  p.image.emplace();
  p.image->asset_path = "a.png";
  p.image->width_pt = 600;
  p.image->height_pt = 300;
  p.image->intrinsic_width_px = 1200;
  p.image->intrinsic_height_px = 600;
  p.ornament.emplace();
  p.ornament->ornament_id = "leaf";
  p.ornament->width_pt = 40;
  p.ornament->height_pt = 20;
  // The run takes the address of this map, so the map has to live until the pages are assembled.
  AttachmentMap map;
  map.emplace(p.id, &p);
  std::vector<ParagraphLines> list;
  ParagraphLines item = lines_of(p, 3);
  item.lines[1].text.clear();  // the image's line
  item.lines[2].text.clear();  // the ornament's line
  list.push_back(std::move(item));
  const auto pages =
      assemble_pages(*engine_, document_, std::move(list), AssemblyRun{1, false, &map, true});
  ASSERT_EQ(pages.size(), 1u);
  const Rect frame = pages[0].frames[0].rect;
  ASSERT_EQ(pages[0].images.size(), 1u);
  ASSERT_EQ(pages[0].ornaments.size(), 1u);
  const ImagePlacement& image = pages[0].images[0];
  EXPECT_NEAR(image.rect.width, frame.width, 0.01);  // narrowed to the frame
  // The image keeps its proportions of 2 to 1 when narrowed: 600 x 300 becomes about 453.55 x
  // 226.78.
  EXPECT_NEAR(image.rect.height, frame.width / 2, 0.01);
  // Each attachment sits at the top of its own line: one 12 pt line down for the image, two for
  // the ornament.
  EXPECT_FLOAT_EQ(image.rect.y, frame.y + 12);
  const OrnamentPlacement& ornament = pages[0].ornaments[0];
  EXPECT_FLOAT_EQ(ornament.rect.y, frame.y + 24);
  EXPECT_NEAR(ornament.rect.x, frame.x + (frame.width - 40) / 2, 0.01);
  // The ornament was given no colour, so this is the default it falls back to.
  const core::Color black = core::DeviceCmyk{0, 0, 0, 1};
  EXPECT_EQ(ornament.color, black);
}

}  // namespace
}  // namespace vmr::typeset
