#include "vmr/typeset/pages/paginated_html.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vmr::typeset {
namespace {

LineLayout line(std::string text, float baseline, float height, bool rtl,
                std::vector<std::string> fonts) {
  LineLayout l;
  l.text = std::move(text);
  l.baseline_y = baseline;
  l.height = height;
  l.is_rtl = rtl;
  l.fonts = std::move(fonts);
  return l;
}

// Three pages: a first page of two frames, a blank page, and a page whose
// line sits in a face of a hostile name.
std::vector<PageLayout> fixture_pages() {
  PageLayout first;
  first.page_index = 0;
  first.page_number_gematria = "א׳";
  FrameLayout body{"frame_1_main", "main", Rect{85.04f, 70.87f, 453.55f, 24}, {}};
  body.lines.push_back(line("בראשית ברא", 12, 12, true, {"Frank Ruhl Libre"}));
  // Set in 10 pt at the right of its frame: its box is where its glyphs are.
  std::vector<PositionedGlyph> glyphs(2);
  glyphs[0].x = 400;
  glyphs[1].x = 425.5f;
  for (PositionedGlyph& g : glyphs) {
    g.width = 28;
    g.height = 10;
  }
  body.lines.back().glyphs = std::move(glyphs);
  body.lines.back().width = 53.5f;
  body.lines.push_back(line("Genesis & \"Exodus\" <1>", 24, 12, false, {"Frank Ruhl Libre Bold"}));
  FrameLayout notes{"frame_1_footnote_notes", "notes", Rect{85.04f, 700, 453.55f, 10}, {}};
  notes.lines.push_back(line("it's", 8, 12, true, {}));
  first.frames = {body, notes};

  PageLayout blank;
  blank.page_index = 1;
  blank.is_blank = true;
  blank.page_number_gematria = "ב׳";

  PageLayout third;
  third.page_index = 2;
  third.page_number_gematria = "ג׳";
  FrameLayout frame{"frame_3_main", "main", Rect{56.69f, 70.87f, 453.55f, 14.5f}, {}};
  frame.lines.push_back(
      line("שלום", 14.5f, 14.5f, true, {"Evil'; } body { x: url(\"a\") </style><b>"}));
  third.frames = {frame};
  return {first, blank, third};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PaginatedHtml, FixtureMatchesTheGoldenFile) {
  const std::string html = render_paginated_html(fixture_pages(), 210, 297);
  const std::string golden = read_file(std::string(VMR_TEST_DATA_DIR) + "/paginated.html");
  if (html != golden) {
    std::ofstream("paginated.actual.html", std::ios::binary) << html;
    FAIL() << "differs from tests/data/paginated.html; see paginated.actual.html";
  }
}

TEST(PaginatedHtml, HostileFaceNameStaysInsideItsString) {
  const std::string html = render_paginated_html(fixture_pages(), 210, 297);
  EXPECT_NE(
      html.find("font-family: 'Evil\\27 ; } body { x: url(\\22 a\\22 ) &lt;/style&gt;&lt;b&gt;', "),
      std::string::npos);
  EXPECT_EQ(html.find("</style><b>"), std::string::npos);
  // Ordinary names are written as they are.
  EXPECT_NE(html.find("font-family: 'Frank Ruhl Libre', 'Frank Ruhl Libre', "), std::string::npos);
}

TEST(PaginatedHtml, PagesClassesAndSizes) {
  const std::string empty = render_paginated_html({}, 148, 210);
  EXPECT_NE(empty.find("  size: 148.0mm 210.0mm;\n"), std::string::npos);
  EXPECT_NE(empty.find("<body>\n</body>\n</html>\n"), std::string::npos);
  EXPECT_EQ(empty.find("vmr-page-"), std::string::npos);

  PageLayout only;
  only.frames.push_back(
      FrameLayout{"f", "main", Rect{0, 0, 100, 20}, {line("x", 8, 12, true, {})}});
  const PageLayout pages[] = {only};
  const std::string html = render_paginated_html(pages, 210, 297);
  EXPECT_NE(html.find("class=\"vmr-page vmr-page-chapter-first\""), std::string::npos);
  // The line's box ends at its baseline, 12 pt above the frame's foot.
  EXPECT_NE(html.find("<div class=\"vmr-line\" style=\"position: absolute; bottom: 12.00pt;"),
            std::string::npos);

  // A page's side comes from where its text block sits: the wider margin
  // is the inside one, at the left of a right-hand page.
  for (const bool inside_left : {true, false}) {
    PageLayout page;
    page.page_index = 1;
    page.dimensions = Rect{0, 0, 595.28f, 841.89f};
    page.frames.push_back(
        FrameLayout{"f", "main", Rect{inside_left ? 85.04f : 56.69f, 70.87f, 453.55f, 20}, {}});
    const PageLayout side[] = {page};
    const std::string text = render_paginated_html(side, 210, 297);
    EXPECT_NE(text.find(inside_left ? "vmr-page vmr-page-right" : "vmr-page vmr-page-left"),
              std::string::npos);
  }
}

// Without sizes, the page boxes take the first page's size, or A4.
TEST(PaginatedHtml, PageBoxesOfTheFirstPageOrA4) {
  EXPECT_EQ(render_paginated_html({}), render_paginated_html({}, 210, 297));
  std::vector<PageLayout> pages = fixture_pages();
  pages[0].dimensions = Rect{0, 0, 419.53f, 595.28f};  // A5
  pages[1].dimensions = Rect{0, 0, 595.28f, 841.89f};
  const std::string html = render_paginated_html(pages);
  EXPECT_NE(html.find("  size: 148.0mm 210.0mm;\n"), std::string::npos);
  EXPECT_EQ(html, render_paginated_html(pages, 419.53f * 25.4f / 72.0f, 595.28f * 25.4f / 72.0f));
}

TEST(PaginatedHtml, EscapesTheFiveCharacters) {
  EXPECT_EQ(escape_html_text("a\"b&c'd<e>f שלום"), "a&quot;b&amp;c&#39;d&lt;e&gt;f שלום");
  EXPECT_EQ(escape_css_string("David Libre"), "David Libre");
  EXPECT_EQ(escape_css_string("a'b\\c\nd"), "a\\27 b\\5c c\\a d");
}

}  // namespace
}  // namespace vmr::typeset
