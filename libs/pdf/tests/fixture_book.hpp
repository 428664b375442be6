/*
 * Builds a three-page book in memory, with page size, frames and text fixed in code. Text passes
 * through paragraph_lines, which lays it out against one shared font store, then through frame,
 * which names the frame and sets the baselines; fixture_book gathers the frames into pages. Each
 * call of fixture_book lays the text out again and returns pages of its own, while the font store
 * is built once and kept.
 */
#pragma once
// Pages built by hand for the writer's tests: real lines from the paragraph
// layout placed in frames, a note frame, a spot colour, underlines, a column
// rule, a line without glyphs and a blank page.
#include <string>
#include <vector>

#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf::testing {

// The function-local static is built on the first call and shared by later ones, so the reference
// stays good until static objects are destroyed at exit.
inline const typeset::FontStore& font_store() {
  static const typeset::FontStore store = typeset::build_font_store();
  return store;
}

inline const core::Color kGold = core::Spot{"Gold Ink", 1.0f, {0, 0.2f, 0.8f, 0.1f}};

// The lines of one paragraph set in `family` at `size` across `width` points.
inline std::vector<typeset::LineLayout> paragraph_lines(std::string text, std::string family,
                                                        float size, float width, bool rtl) {
  core::ParagraphStyle style = core::default_body_style();
  style.font_family = family;
  style.font_size_pt = size;
  // A size of 14 gives a line height of 18.2 and a size of 12 gives 15.6, the same leadings
  // fixture_book passes to frame for those texts.
  style.line_height_pt = size * 1.3f;
  style.direction = rtl ? core::Direction::Rtl : core::Direction::Ltr;
  style.alignment = core::Alignment::Justified;
  core::ParagraphNode paragraph;
  paragraph.id = core::Ulid{1, 2};
  paragraph.style_id = style.id;
  paragraph.text = std::move(text);
  const typeset::FontStore& store = font_store();
  const std::string face = typeset::resolve_face_for_weight(store, family, 400);
  return typeset::layout_styled_paragraph(store, nullptr, paragraph, &style, face,
                                          typeset::uniform_line_shape(width), size,
                                          style.line_height_pt);
}

// Stacks lines in a frame, each baseline one line height below the last.
inline typeset::FrameLayout frame(std::string flow, typeset::Rect rect,
                                  std::vector<typeset::LineLayout> lines, float leading) {
  typeset::FrameLayout f;
  f.flow_id = flow;
  f.frame_id = "frame_" + flow;
  f.rect = rect;
  // Overwrites whatever baseline the layout gave. The rectangle's y is not added: with a leading
  // of 18.2 the lines stand at 18.2, 36.4 and 54.6 wherever the frame is.
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].baseline_y = leading * float(i + 1);
  f.lines = std::move(lines);
  return f;
}

inline const std::string kHebrewParagraph =
    "בראשית ברא אלהים את השמים ואת הארץ והארץ היתה תהו ובהו וחשך על פני תהום ורוח אלהים "
    "מרחפת על פני המים ויאמר אלהים יהי אור ויהי אור";
inline const std::string kLatinParagraph =
    "In the beginning God created the heaven and the earth. And the earth was without form, "
    "and void; and darkness was upon the face of the deep.";
inline const std::string kNoteParagraph = "Sources and notes in the apparatus below the text.";

inline std::vector<typeset::PageLayout> fixture_book() {
  std::vector<typeset::PageLayout> pages;
  const typeset::Rect a4{0, 0, 595.28f, 841.89f};

  typeset::PageLayout first;
  first.page_index = 0;
  first.page_number_gematria = "א";
  first.dimensions = a4;
  auto main_lines = paragraph_lines(kHebrewParagraph, "Frank Ruhl Libre", 14, 420, true);
  // Styling comes before the heading is inserted, because afterwards front() would be the heading,
  // which has no glyphs to underline. front() and back() need the paragraph to have produced at
  // least one line.
  main_lines.front().glyphs.transform([](typeset::PositionedGlyph& g) { g.underline = true; });
  main_lines.back().colors = {kGold};
  typeset::LineLayout heading;  // set without glyphs, in the fallback face
  heading.text = "פרק ראשון";
  heading.height = 18;
  // Inserted before frame numbers the lines, so the heading takes baseline 18.2 and the first
  // Hebrew line moves to 36.4.
  main_lines.insert(main_lines.begin(), heading);
  first.frames.push_back(frame("main", {85.04f, 70.87f, 420, 500}, std::move(main_lines), 18.2f));
  first.frames.push_back(frame("notes", {85.04f, 650, 420, 100},
                               paragraph_lines(kNoteParagraph, "David Libre", 9, 420, false), 12));
  // A vertical rule at half the page width, 595.28 / 2 = 297.64, spanning the main frame's height:
  // 70.87 + 500 = 570.87.
  first.column_rules.push_back({297.64f, 70.87f, 297.64f, 570.87f});
  pages.push_back(std::move(first));

  typeset::PageLayout second;
  second.page_index = 1;
  second.page_number_gematria = "ב";
  second.dimensions = a4;
  second.frames.push_back(frame("main", {85.04f, 70.87f, 420, 700},
                                paragraph_lines(kLatinParagraph, "David Libre", 12, 420, false),
                                15.6f));
  pages.push_back(std::move(second));

  pages.push_back(typeset::make_blank_page(3, 595.28f, 841.89f));
  return pages;
}

}  // namespace vmr::pdf::testing
