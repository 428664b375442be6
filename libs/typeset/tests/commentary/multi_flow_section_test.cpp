#include "vmr/typeset/commentary/multi_flow_section.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "commentary/multi_flow_placement.hpp"
#include "commentary/section_flow_state.hpp"
#include "commentary/tractate_fixture.hpp"
#include "paragraph_fixture.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/span_list.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::typeset {
namespace {

using testing::tractate;

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string base_flow(std::string name) {
  if (name.ends_with(kExpansionSuffix)) name.resize(name.size() - kExpansionSuffix.size());
  return name;
}

// Every word of every paragraph of every flow comes back once, in order, in
// its own flow's frames: each line is placed exactly once, re-set lines
// included, and no page warns of lines left out.
void expect_placed_word_for_word(const core::DocumentRoot& doc,
                                 const std::vector<PageLayout>& pages, std::string_view name) {
  std::map<core::Ulid, std::vector<std::string>> placed;
  std::map<core::Ulid, std::string> flow_of;
  for (const PageLayout& page : pages) {
    EXPECT_TRUE(page.diagnostics.empty()) << name << " page " << page.page_index;
    for (const FrameLayout& frame : page.frames) {
      for (const LineLayout& line : frame.lines) {
        ASSERT_TRUE(line.paragraph_id) << name;
        for (std::string& w : words_of(line.text)) placed[*line.paragraph_id].push_back(w);
        flow_of[*line.paragraph_id] = base_flow(frame.flow_id);
      }
    }
  }
  for (const core::Flow& flow : doc.sections[0].flows) {
    for (const core::ParagraphNode& p : flow.paragraphs) {
      EXPECT_EQ(placed[p.id], words_of(p.text)) << name << " " << flow.id;
      EXPECT_EQ(flow_of[p.id], flow.id) << name;
    }
  }
}

class MultiFlowSection : public ::testing::Test {
 protected:
  void SetUp() override { engine_ = new_typeset_engine(PageSetup{}); }
  std::unique_ptr<TypesetEngine> engine_;
};

TEST_F(MultiFlowSection, TractateIsPlacedWordForWordAndMirrored) {
  const core::DocumentRoot doc = tractate();
  const std::vector<PageLayout> pages = layout_section(*engine_, doc);
  ASSERT_GE(pages.size(), 5u);
  ASSERT_LE(pages.size(), 10u);

  expect_placed_word_for_word(doc, pages, "tractate");

  // The text area ends at the bottom margin: the lowest band at
  // 841.89 - 56.69 on A4, no frame below it.
  std::size_t bands = 0;
  for (const PageLayout& page : pages) {
    for (const FrameLayout& f : page.frames) {
      EXPECT_LE(f.rect.y + f.rect.height, 785.2f + 0.01f) << f.frame_id;
      if (f.flow_id == "notes" && !f.lines.empty()) {
        EXPECT_NEAR(f.rect.y + f.rect.height, 785.2f, 0.01) << f.frame_id;
        ++bands;
      }
    }
  }
  EXPECT_GE(bands, 1u);

  // The book is right-to-left, bound on the right: odd pages have rashi at
  // the spine on the right, even pages on the left.
  std::size_t compared = 0;
  for (const PageLayout& page : pages) {
    const FrameLayout* rashi = nullptr;
    const FrameLayout* gemara = nullptr;
    for (const FrameLayout& f : page.frames) {
      if (f.flow_id == "rashi") rashi = &f;
      if (f.flow_id == "gemara") gemara = &f;
    }
    if (!rashi || !gemara || page.page_index + 1 == pages.size()) continue;
    const bool odd = (page.page_index + 1) % 2 == 1;
    EXPECT_EQ(rashi->rect.x > gemara->rect.x, odd) << page.page_index;
    ++compared;
  }
  EXPECT_GE(compared, 2u);

  for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
    EXPECT_TRUE(pages[i].break_token) << i;
    EXPECT_EQ(pages[i].page_index, i);
  }
  EXPECT_FALSE(pages.back().break_token);
  EXPECT_EQ(pages[1].page_number_gematria, "ב׳");
  EXPECT_EQ(pages[0].frames.front().frame_id, "frame_1_tosafot");  // the leftmost
}

const FrameLayout* frame_of(const PageLayout& page, std::string_view flow) {
  for (const FrameLayout& f : page.frames) {
    if (f.flow_id == flow) return &f;
  }
  return nullptr;
}

TEST_F(MultiFlowSection, InnerCommentaryOnTheBindingSide) {
  // A4, inside margin 85.04 pt: a left-to-right book is bound on the left
  // of its odd pages, a right-to-left one on the right.
  struct Case {
    core::Direction progression;
    float page_1_x, page_2_x;  // rashi's inner edge
    bool page_1_right;
  };
  const Case cases[] = {{core::Direction::Ltr, 85.04f, 595.28f - 85.04f, false},
                        {core::Direction::Rtl, 595.28f - 85.04f, 85.04f, true}};
  for (const Case& c : cases) {
    core::DocumentRoot doc = tractate();
    doc.metadata.progression = c.progression;
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    ASSERT_GE(pages.size(), 3u);
    const Rect one = frame_of(pages[0], "rashi")->rect;
    const Rect two = frame_of(pages[1], "rashi")->rect;
    EXPECT_NEAR(c.page_1_right ? one.x + one.width : one.x, c.page_1_x, 0.01);
    EXPECT_NEAR(c.page_1_right ? two.x : two.x + two.width, c.page_2_x, 0.01);
  }
}

TEST_F(MultiFlowSection, PagesAreMirroredAndNamedByTheirDocumentPageNumber) {
  // Plain sections of 0, 2 or 3 pages before the tractate, which may ask
  // for an odd page: each of its pages has rashi on its own binding side
  // and frames named by its number in the document.
  for (const core::Direction progression : {core::Direction::Rtl, core::Direction::Ltr}) {
    for (const std::size_t before : {0u, 2u, 3u}) {
      for (const bool odd_start : {false, true}) {
        core::DocumentRoot doc = tractate({8, 60, 45, 70, 25});
        doc.metadata.progression = progression;
        core::SectionNode daf = std::move(doc.sections.front());
        daf.start_on_odd_page = odd_start;
        doc.sections.clear();
        for (std::size_t k = 0; k < before; ++k) {
          core::SectionNode plain;
          plain.id = core::Ulid{8, k + 1};
          plain.page_break_mode = core::PageBreakMode::Page;
          core::ParagraphNode p;
          p.id = core::Ulid{6, k + 1};
          p.text = "שלום";
          plain.flows.push_back({"main", core::FlowType::Main, {p}, std::nullopt, std::nullopt});
          doc.sections.push_back(std::move(plain));
        }
        doc.sections.push_back(std::move(daf));
        const std::vector<PageLayout> pages = typeset_document(*engine_, doc);
        std::size_t seen = 0;
        for (const PageLayout& page : pages) {
          const FrameLayout* rashi = frame_of(page, "rashi");
          const FrameLayout* gemara = frame_of(page, "gemara");
          if (!rashi || !gemara) continue;
          const std::size_t number = page.page_index + 1;
          EXPECT_GE(number, before + 1);
          const bool inside_right = (number % 2 == 1) == (progression == core::Direction::Rtl);
          EXPECT_EQ(rashi->rect.x > gemara->rect.x, inside_right)
              << before << " " << odd_start << " page " << number;
          for (const FrameLayout& f : page.frames)
            EXPECT_TRUE(f.frame_id.starts_with("frame_" + std::to_string(number) + "_"))
                << f.frame_id << " on page " << number;
          ++seen;
        }
        EXPECT_GE(seen, 2u) << before << " " << odd_start;
        for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].page_index, i);
        if (odd_start && before > 0) {
          const std::size_t first = before % 2 == 0 ? before + 1 : before + 2;
          ASSERT_GT(pages.size(), first);
          EXPECT_TRUE(frame_of(pages[first - 1], "gemara")) << before;
        }
      }
    }
  }
}

TEST_F(MultiFlowSection, NotesGoOnThePageOfTheirMainParagraph) {
  // One note per main paragraph: a note's band is on the page of its main
  // paragraph's first line, or later when the bands in between are full.
  for (const std::size_t note_words : {25u, 120u}) {
    const core::DocumentRoot doc = tractate({18, 60, 45, 70, note_words, 1});
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    expect_placed_word_for_word(doc, pages, "notes");
    std::map<core::Ulid, std::size_t> first_page;  // of each paragraph's first line
    std::vector<std::size_t> band_lines(pages.size(), 0);
    for (const PageLayout& page : pages) {
      for (const FrameLayout& f : page.frames) {
        if (f.flow_id == "notes") band_lines[page.page_index] += f.lines.size();
        for (const LineLayout& line : f.lines)
          first_page.emplace(*line.paragraph_id, page.page_index);
      }
    }
    const core::SectionNode& s = doc.sections[0];
    std::size_t on_their_page = 0;
    for (const core::ParagraphNode& note : s.flows[3].paragraphs) {
      const core::AnchorDefinition* anchor = core::anchor_for_commentary_node(s.anchors, note.id);
      ASSERT_TRUE(anchor);
      const std::size_t main_page = first_page.at(anchor->primary_node_id);
      const std::size_t note_page = first_page.at(note.id);
      EXPECT_GE(note_page, main_page) << note_words;
      for (std::size_t p = main_page; p < note_page; ++p)
        EXPECT_GT(band_lines[p], 0u) << "the band of page " << p << " was not full";
      if (note_page == main_page) ++on_their_page;
    }
    if (note_words == 25) {
      EXPECT_EQ(on_their_page, s.flows[3].paragraphs.size());
    }
  }
}

// No line or glyph is drawn outside its frame.
void expect_lines_inside_their_frames(const std::vector<PageLayout>& pages, std::string_view name) {
  for (const PageLayout& page : pages) {
    for (const FrameLayout& f : page.frames) {
      for (const LineLayout& line : f.lines) {
        EXPECT_GE(line.x_offset, -0.01f) << name << " " << f.frame_id << ": " << line.text;
        EXPECT_LE(line.x_offset + line.width, f.rect.width + 0.01f)
            << name << " " << f.frame_id << ": " << line.text;
        for (const PositionedGlyph& g : line.glyphs) {
          EXPECT_GE(g.x, -0.5f) << name << " " << f.frame_id;
          EXPECT_LE(g.x + g.width, f.rect.width + 0.5f) << name << " " << f.frame_id;
        }
      }
    }
  }
}

TEST_F(MultiFlowSection, AFlowThatRunsOnAloneKeepsToThePage) {
  // The tractate's last pages, and a tosafot that outlasts the rest by
  // pages: once it runs on alone across the text width, its lines are set
  // at that width and end at the frame's right, reading edge.
  struct Case {
    const char* name;
    testing::TractateShape shape;
  };
  const Case cases[] = {{"tractate", {}}, {"long tosafot", {3, 40, 20, 700, 10, 1000}}};
  for (const Case& c : cases) {
    const core::DocumentRoot doc = tractate(c.shape);
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    expect_placed_word_for_word(doc, pages, c.name);
    expect_lines_inside_their_frames(pages, c.name);
    std::size_t alone = 0;
    for (const PageLayout& page : pages) {
      if (page.frames.size() != 1 || page.frames[0].flow_id != "tosafot") continue;
      const FrameLayout& f = page.frames[0];
      EXPECT_NEAR(f.rect.width, 595.28f - 85.04f - 56.69f, 0.01) << c.name;
      float widest = 0;
      for (const LineLayout& line : f.lines) {
        ASSERT_TRUE(line.is_rtl);
        EXPECT_NEAR(testing::right_edge(line), f.rect.width, 0.5) << c.name << ": " << line.text;
        widest = std::max(widest, line.width);
      }
      EXPECT_GT(widest, f.rect.width - 1) << c.name;
      ++alone;
    }
    if (std::string_view(c.name) == "long tosafot") {
      EXPECT_GE(alone, 2u);
    }
  }
}

TEST_F(MultiFlowSection, NoHolesInTheMainColumnAndNoEmptyPages) {
  // A short main text, a rashi that ends early and a tosafot whose last
  // paragraph is long: the main column is cut only where the main text ends,
  // and the room under it goes to the tosafot, which still has lines (the
  // main column cut before filling left a hole and needed a third page).
  core::DocumentRoot doc = tractate({4, 60, 12, 40, 10, 1000});
  doc.sections[0].flows[2].paragraphs.back().text = testing::hebrew_words(77, 1000);
  const std::vector<PageLayout> pages = layout_section(*engine_, doc);
  expect_placed_word_for_word(doc, pages, "short main text");
  EXPECT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
    const PageLayout& page = pages[i];
    const FrameLayout* main = frame_of(page, "gemara");
    if (!main) continue;
    ASSERT_FALSE(main->lines.empty()) << i;
    const float line_height = main->lines.front().height;
    // The centre column's lines, from the main frame and any frame opened
    // below it, reach the foot of the text area but for one line.
    float bottom = main->rect.y + main->lines.back().baseline_y;
    float gaps = 0;
    for (const FrameLayout& f : page.frames) {
      if (f.frame_id == main->frame_id || f.rect.x != main->rect.x || f.lines.empty()) continue;
      gaps += f.rect.y - bottom - 12;  // the gutter above an expansion frame
      bottom = f.rect.y + f.lines.back().baseline_y;
    }
    float foot = 785.2f;
    for (const FrameLayout& f : page.frames) {
      if (f.flow_id == "notes") foot = std::min(foot, f.rect.y - 12);
    }
    EXPECT_LE(gaps + foot - bottom, line_height + 0.01f) << "page " << i + 1;
  }
  for (const PageLayout& page : pages) {
    std::size_t lines = 0;
    for (const FrameLayout& f : page.frames) lines += f.lines.size();
    EXPECT_GT(lines, 0u) << page.page_index;
  }
}

// Every right-to-left line of a text frame, whatever the measure its flow
// was set at, ends at the frame's right edge.
void expect_lines_from_their_reading_edge(const std::vector<PageLayout>& pages,
                                          std::string_view name) {
  for (const PageLayout& page : pages) {
    for (const FrameLayout& f : page.frames) {
      if (f.flow_id == "notes") continue;
      for (const LineLayout& line : f.lines) {
        if (!line.is_rtl || line.is_drop_cap) continue;
        EXPECT_NEAR(testing::right_edge(line), f.rect.width, 1.0)
            << name << " " << f.frame_id << ": " << line.text;
      }
    }
  }
}

// How a printer would look at the pages: the emptiest centre column (the
// main frame and what opens below it) on the pages before the main text's
// last, and the tallest blank above or between the lines of a commentary
// column, in lines of that column.
struct PageFill {
  float emptiest_centre = 0;  // share of the column
  std::size_t emptiest_page = 0;
  float tallest_blank = 0;  // points beyond two lines and the balancing's share
  std::string blank_at;
};

PageFill page_fill(const std::vector<PageLayout>& pages) {
  constexpr float kFoot = 785.2f;           // A4 less the bottom margin
  constexpr float kBalancingGap = 16.0f;    // what balancing may add between paragraphs
  PageFill out;
  std::size_t last_main = 0;
  for (const PageLayout& page : pages) {
    if (frame_of(page, "gemara") && !frame_of(page, "gemara")->lines.empty())
      last_main = page.page_index;
  }
  for (const PageLayout& page : pages) {
    const FrameLayout* main = frame_of(page, "gemara");
    if (page.page_index < last_main) {
      float empty = 1;
      if (main && !main->lines.empty()) {
        float bottom = main->rect.y + main->lines.back().baseline_y;
        float foot = kFoot;
        for (const FrameLayout& f : page.frames) {
          if (f.flow_id == "notes" && !f.lines.empty()) foot = std::min(foot, f.rect.y - 12);
          if (&f != main && !f.lines.empty() && std::abs(f.rect.x - main->rect.x) < 1 &&
              f.rect.y > main->rect.y)
            bottom = std::max(bottom, f.rect.y + f.lines.back().baseline_y);
        }
        empty = (foot - bottom) / (foot - main->rect.y);
      }
      if (empty > out.emptiest_centre) {
        out.emptiest_centre = empty;
        out.emptiest_page = page.page_index + 1;
      }
    }
    for (const FrameLayout& f : page.frames) {
      if (f.flow_id == "gemara" || f.flow_id == "notes") continue;
      float bottom = 0;
      for (const LineLayout& line : f.lines) {
        const float blank = line.baseline_y - line.height - bottom - 2 * line.height - kBalancingGap;
        if (blank > out.tallest_blank) {
          out.tallest_blank = blank;
          out.blank_at = f.frame_id + ": " + line.text;
        }
        bottom = line.baseline_y;
      }
    }
  }
  return out;
}

// The tractate with a long rashi comment at the end of its flow anchored to
// the third main paragraph, as a catchword found too early anchors it.
core::DocumentRoot late_comment_anchored_early() {
  core::DocumentRoot doc = tractate();
  core::SectionNode& s = doc.sections[0];
  core::ParagraphNode p = s.flows[1].paragraphs.back();
  p.id = core::Ulid{7, 999};
  p.index = core::OrderKey{"z"};
  p.text = testing::hebrew_words(999, 400);
  const core::Ulid main = s.flows[0].paragraphs[2].id;
  s.anchors.anchors["late"] =
      core::AnchorDefinition{"late", "gemara", main, core::TextAnchor{main, core::OrderKey{"m"}, {}}, {}};
  s.anchors.primary_node_to_anchors[main].push_back("late");
  s.anchors.anchor_to_commentaries["late"].push_back(core::CommentaryLink{"rashi", p.id, "late", 0});
  s.anchors.commentary_to_anchor[p.id] = "late";
  s.flows[1].paragraphs.push_back(std::move(p));
  return doc;
}

TEST_F(MultiFlowSection, PagesAsAPrinterSendsThemOut) {
  // Anchored by their catchwords (the first words of which recur early in
  // the main text), and with the anchors given.
  const struct {
    const char* name;
    core::DocumentRoot doc;
  } cases[] = {
      {"catchwords", testing::catchword_tractate()},
      {"catchwords, another page", testing::catchword_tractate({20, 11, 0})},
      {"catchwords, a late long comment", testing::catchword_tractate({14, 5, 400})},
      {"a late long comment anchored early", late_comment_anchored_early()},
      {"anchors given", tractate()},
      {"anchors given, long notes", tractate({18, 60, 45, 70, 120, 1})},
  };
  for (const auto& c : cases) {
    const std::vector<PageLayout> pages = layout_section(*engine_, c.doc);
    expect_placed_word_for_word(c.doc, pages, c.name);
    expect_lines_from_their_reading_edge(pages, c.name);
    const PageFill fill = page_fill(pages);
    EXPECT_LE(fill.emptiest_centre, 0.25f) << c.name << ", page " << fill.emptiest_page;
    EXPECT_LE(fill.tallest_blank, 0.0f) << c.name << ", " << fill.blank_at;
  }
}

// `count` one-line comments at the end of a commentary flow, on the last
// main paragraph.
}  // namespace
void add_one_line_comments(core::DocumentRoot& doc, std::size_t flow, std::size_t count) {
  core::SectionNode& s = doc.sections[0];
  const core::Ulid main = s.flows[0].paragraphs.back().id;
  for (std::size_t i = 0; i < count; ++i) {
    core::ParagraphNode p = s.flows[flow].paragraphs.back();
    p.id = core::Ulid{6, flow * 1000 + i};
    p.index = core::OrderKey{"z" + std::to_string(1000 + i)};
    p.text = "אמר רבי";
    const std::string id = "tail" + std::to_string(flow) + "_" + std::to_string(i);
    s.anchors.anchors[id] =
        core::AnchorDefinition{id, "gemara", main, core::TextAnchor{main, core::OrderKey{"m"}, {}}, {}};
    s.anchors.primary_node_to_anchors[main].push_back(id);
    s.anchors.anchor_to_commentaries[id].push_back(
        core::CommentaryLink{s.flows[flow].id, p.id, id, 0});
    s.anchors.commentary_to_anchor[p.id] = id;
    s.flows[flow].paragraphs.push_back(std::move(p));
  }
}
namespace {

TEST_F(MultiFlowSection, ShortTailsRunOnUnderTheEndingMainText) {
  // A main text that ends two thirds down its first page, and commentaries
  // that fill their columns and have a few lines left beyond them.
  const auto base = [] {
    core::DocumentRoot doc = tractate({3, 50, 12, 40, 10, 1000});
    doc.sections[0].flows[1].paragraphs.back().text = testing::hebrew_words(55, 150);
    doc.sections[0].flows[2].paragraphs.back().text = testing::hebrew_words(77, 150);
    return doc;
  };
  // How many one-line comments each commentary's own column takes on page 1.
  std::size_t fit[3] = {0, 0, 0};
  for (const std::size_t flow : {1u, 2u}) {
    core::DocumentRoot doc = base();
    add_one_line_comments(doc, flow, 200);
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    for (const LineLayout& line : frame_of(pages[0], doc.sections[0].flows[flow].id)->lines)
      fit[flow] += line.paragraph_id->hi == 6;
  }
  ASSERT_GT(fit[1], 0u);
  ASSERT_GT(fit[2], 0u);
  const struct {
    std::size_t rashi_tail, tosafot_tail;
    bool one_page;
  } cases[] = {{1, 0, true}, {3, 0, true}, {10, 0, true}, {0, 1, true},  {0, 10, true},
               {1, 1, true}, {3, 3, true}, {10, 1, true}, {10, 10, false}};
  for (const auto& c : cases) {
    const std::string name =
        "tails " + std::to_string(c.rashi_tail) + " and " + std::to_string(c.tosafot_tail);
    core::DocumentRoot doc = base();
    add_one_line_comments(doc, 1, fit[1] + c.rashi_tail);
    add_one_line_comments(doc, 2, fit[2] + c.tosafot_tail);
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    expect_placed_word_for_word(doc, pages, name);
    expect_lines_from_their_reading_edge(pages, name);
    EXPECT_EQ(pages.size() == 1, c.one_page) << name;
    const PageLayout& first = pages[0];
    ASSERT_TRUE(frame_of(first, "gemara")) << name;
    // Every commentary that goes on to a later page ran on under the main
    // text first.
    for (std::size_t p = 1; p < pages.size(); ++p) {
      for (const FrameLayout& f : pages[p].frames) {
        if (f.flow_id == "notes" || f.lines.empty()) continue;
        const FrameLayout* under = frame_of(first, base_flow(f.flow_id) + "_expansion");
        EXPECT_TRUE(under && !under->lines.empty()) << name << ": " << f.frame_id;
        // Alone on its page, it stands in its own column, on its own side.
        if (pages[p].frames.size() == 1) {
          const FrameLayout* own = frame_of(first, f.flow_id);
          EXPECT_NEAR(f.rect.width, own->rect.width, 0.5) << name;
          const bool left_of_centre = f.rect.x + f.rect.width / 2 < 595.28f / 2;
          const bool was_left_of_centre = own->rect.x + own->rect.width / 2 < 595.28f / 2;
          // The page after the first is a verso: the columns change sides.
          EXPECT_EQ(left_of_centre, p % 2 == 0 ? was_left_of_centre : !was_left_of_centre)
              << name;
        }
      }
    }
  }
}

TEST_F(MultiFlowSection, CacheKeyHoldsTheFaceActuallyUsed) {
  core::DocumentRoot doc = tractate();
  std::size_t paragraphs = 0;
  for (const core::Flow& f : doc.sections[0].flows) paragraphs += f.paragraphs.size();
  const std::size_t notes = doc.sections[0].flows[3].paragraphs.size();
  layout_section(*engine_, doc);
  EXPECT_EQ(engine_->cache_counts().misses, paragraphs);
  layout_section(*engine_, doc);
  EXPECT_EQ(engine_->cache_counts().hits, paragraphs);

  // The apparatus's size sets the notes anew, and only them.
  core::FootnoteApparatusConfig apparatus;
  apparatus.id = "notes";
  apparatus.flow_id = "notes";
  apparatus.max_band_height_ratio = 0.4f;
  apparatus.font_size_pt = 9.0f;
  doc.footnote_apparatuses = {apparatus};
  const std::vector<PageLayout> pages = layout_section(*engine_, doc);
  EXPECT_EQ(engine_->cache_counts().misses, paragraphs + notes);
  for (const FrameLayout& f : pages[0].frames) {
    if (f.flow_id != "notes") continue;
    ASSERT_FALSE(f.lines.empty());
    EXPECT_FLOAT_EQ(f.lines[0].glyphs.front().height, 9.0f);
  }
}

TEST_F(MultiFlowSection, SectionInColumnsAndAsFlowsShareNoLines) {
  // The same main text and notes set as flows, then in two columns (the
  // continuous path, notes at the full width in another face), then as flows
  // again: no run is served the other's lines.
  core::DocumentRoot doc;
  core::SectionNode s;
  s.name = "notes page";
  core::Flow main{"main", core::FlowType::Main, {}, std::nullopt, std::nullopt};
  core::Flow notes{"notes", core::FlowType::Footnote, {}, std::nullopt, std::nullopt};
  for (std::uint64_t k = 1; k <= 3; ++k) {
    core::ParagraphNode p;
    p.id = core::Ulid{5, k};
    p.style_id = "none";
    p.text = testing::hebrew_words(k, 20);
    (k < 3 ? main : notes).paragraphs.push_back(p);
  }
  s.flows = {main, notes};
  doc.sections.push_back(s);
  for (const std::optional<std::size_t> columns : {std::optional<std::size_t>{}, {2}, {}}) {
    doc.sections[0].column_count = columns;
    const std::uint64_t before = engine_->cache_counts().misses;
    ASSERT_FALSE(run_layout_pipeline(*engine_, doc).empty());
    EXPECT_EQ(engine_->cache_counts().misses - before, 3u) << columns.value_or(1);
  }
}

TEST_F(MultiFlowSection, ExpansionResetKeepsTheSpans) {
  // A short main text: the commentaries run on in an expansion frame below
  // it, set again at its width. A bold span over the whole of each
  // commentary must survive the re-set.
  core::DocumentRoot doc = tractate({1, 8, 400, 400, 0});
  for (core::Flow& flow : doc.sections[0].flows) {
    if (flow.id == "gemara") continue;
    for (core::ParagraphNode& p : flow.paragraphs) {
      core::CharacterFormat bold;
      bold.font_weight = 700;
      p.spans = {core::TextSpan{0, core::char_count(p.text), bold}};
    }
  }
  const std::vector<PageLayout> pages = layout_section(*engine_, doc);
  std::size_t widened = 0;
  for (const PageLayout& page : pages) {
    for (const FrameLayout& frame : page.frames) {
      if (frame.flow_id == "gemara") continue;
      for (const LineLayout& line : frame.lines) {
        for (const VisualRun& run : line.visual_runs)
          EXPECT_EQ(run.font_weight, 700) << frame.frame_id << ": " << line.text;
      }
      if (frame.flow_id.ends_with(kExpansionSuffix) && !frame.lines.empty()) {
        ++widened;
        EXPECT_GT(frame.lines.front().width, 150) << frame.frame_id;
      }
    }
  }
  EXPECT_GE(widened, 1u);
}

TEST_F(MultiFlowSection, LinesNoFrameHoldsAreReported) {
  // A flow that no frame of the template holds: one word is one line.
  for (const std::size_t words : {30u, 1u}) {
    core::DocumentRoot doc = tractate({2, 20, 10, 10, 10});
    core::Flow ramban{"ramban", core::FlowType::CommentB, {}, std::nullopt, std::nullopt};
    core::ParagraphNode p;
    p.id = core::Ulid{8, 1};
    p.style_id = "none";
    p.text = testing::hebrew_words(3, words);
    ramban.paragraphs.push_back(p);
    doc.sections[0].flows.push_back(ramban);
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(pages.back().diagnostics.size(), 1u);
    const LayoutDiagnostic& d = pages.back().diagnostics[0];
    EXPECT_EQ(d.code, kMultiFlowLinesUnplaced);
    EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
    if (words == 1) {
      EXPECT_EQ(d.message, "Section daf: 1 line could not be placed");
    } else {
      EXPECT_TRUE(d.message.starts_with("Section daf: ")) << d.message;
      EXPECT_TRUE(d.message.ends_with(" lines could not be placed")) << d.message;
    }
    EXPECT_EQ(d.page_index, pages.back().page_index);
    // The break token names the flow left over.
    ASSERT_TRUE(pages.back().break_token);
    EXPECT_EQ(pages.back().break_token->paragraph_id, p.id);
  }
}

TEST_F(MultiFlowSection, NoTextIsLostBehindAWarning) {
  // An apparatus whose band ratio is not above 0 sets no cap; a commentary
  // anchored to no paragraph of the main text is placed as unanchored.
  struct Case {
    const char* name;
    std::optional<float> band_ratio;
    bool stray_anchor;
  };
  const Case cases[] = {{"band ratio 0", 0.0f, false},
                        {"negative band ratio", -1.0f, false},
                        {"band ratio not a number", std::nanf(""), false},
                        {"anchor names no main paragraph", std::nullopt, true}};
  for (const Case& c : cases) {
    core::DocumentRoot doc = tractate({6, 60, 45, 70, 25});
    if (c.band_ratio) {
      core::FootnoteApparatusConfig apparatus;
      apparatus.id = "notes";
      apparatus.flow_id = "notes";
      apparatus.max_band_height_ratio = *c.band_ratio;
      doc.footnote_apparatuses = {apparatus};
    }
    if (c.stray_anchor) {
      core::SectionNode& s = doc.sections[0];
      const core::Ulid first_rashi = s.flows[1].paragraphs[0].id;
      s.anchors.anchors[s.anchors.commentary_to_anchor[first_rashi]].primary_node_id =
          core::Ulid{99, 99};
    }
    const std::vector<PageLayout> pages = layout_section(*engine_, doc);
    expect_placed_word_for_word(doc, pages, c.name);
  }
}

TEST_F(MultiFlowSection, StopsAfterFiveHundredPagesAndSaysSo) {
  // A text area 5 pt high takes one line per frame and page: 600 one-line
  // main paragraphs fill 500 pages and 100 lines are left out, with a warning.
  PageSetup setup;
  setup.page_height_pt = 200;
  setup.margin_top_pt = 97.5f;
  const auto engine = new_typeset_engine(setup);
  core::DocumentRoot doc = tractate({600, 1, 0, 0, 0});
  doc.sections[0].flows.resize(2);  // gemara and an empty rashi
  const std::vector<PageLayout> pages = layout_section(*engine, doc);
  ASSERT_EQ(pages.size(), 500u);
  ASSERT_EQ(pages.back().diagnostics.size(), 1u);
  EXPECT_EQ(pages.back().diagnostics[0].message, "Section daf: 100 lines could not be placed");
}

TEST_F(MultiFlowSection, EmptySections) {
  // No section: one page with an empty "gemara" frame.
  core::DocumentRoot doc;
  auto pages = layout_section(*engine_, doc);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].frames.size(), 1u);
  EXPECT_EQ(pages[0].frames[0].flow_id, "gemara");

  // Flows without text: one page, every template frame placed and empty.
  doc = tractate({0, 0, 0, 0, 0});
  pages = layout_section(*engine_, doc);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(pages[0].break_token);
  EXPECT_GE(pages[0].frames.size(), 3u);
  for (const FrameLayout& f : pages[0].frames) EXPECT_TRUE(f.lines.empty()) << f.flow_id;
}

TEST_F(MultiFlowSection, PreparationWidthsAndFaces) {
  core::DocumentRoot doc = tractate({1, 10, 10, 10, 10});
  core::FootnoteApparatusConfig apparatus;
  apparatus.id = "notes";
  apparatus.flow_id = "notes";
  apparatus.columns = 3;
  apparatus.column_gap_pt = 12;
  apparatus.line_height_pt = 12;
  doc.footnote_apparatuses = {apparatus};
  // A flow that no frame names is set at the content width.
  core::Flow extra{"extra", core::FlowType::CommentB, {}, std::nullopt, std::nullopt};
  doc.sections[0].flows.push_back(extra);
  const SectionFlowState state = prepare_section(*engine_, doc, doc.sections);

  EXPECT_EQ(state.primary_flow_id, "gemara");
  EXPECT_NEAR(state.flow_widths.at("gemara"), 171.82f, 0.001);
  EXPECT_NEAR(state.flow_widths.at("extra"), 453.55f, 0.001);
  // The notes band spans the text area; its apparatus sets it in three
  // columns: (453.55 - 24) / 3.
  EXPECT_NEAR(state.flow_widths.at("notes"), (453.55f - 24) / 3, 0.001);

  const auto face = [&](std::size_t flow) {
    return state.paragraph_items.at(doc.sections[0].flows[flow].paragraphs[0].id).prepared;
  };
  EXPECT_EQ(face(0).face, "Frank Ruhl Libre");
  EXPECT_FLOAT_EQ(face(0).font_size_pt, 13.5f);
  EXPECT_FLOAT_EQ(face(0).line_height_pt, 19.575f);
  EXPECT_EQ(face(1).face, "Noto Rashi Hebrew");
  EXPECT_FLOAT_EQ(face(1).font_size_pt, 10.5f);
  EXPECT_FLOAT_EQ(face(1).line_height_pt, 15.225f);
  EXPECT_FLOAT_EQ(face(3).line_height_pt, 12.0f);
  for (const LineLayout& line : state.flow_lines.at("notes")) EXPECT_FLOAT_EQ(line.height, 12.0f);
  ASSERT_EQ(state.footnote_slots.size(), 1u);
  EXPECT_EQ(state.footnote_slots[0].flow_id, "notes");
}

TEST_F(MultiFlowSection, LaterSectionsMergeIntoTheFirst) {
  core::DocumentRoot doc = tractate({1, 5, 5, 5, 5});
  core::DocumentRoot second = tractate({1, 5, 5, 5, 5});
  core::SectionNode later = second.sections[0];
  for (core::Flow& f : later.flows) {
    for (core::ParagraphNode& p : f.paragraphs) p.id.hi = 99;
  }
  later.flows.resize(2);  // gemara and rashi
  const core::Ulid main_id = later.flows[0].paragraphs[0].id;
  core::insert_anchor_definition(
      later.anchors,
      core::AnchorDefinition{"extra", "gemara", main_id, {main_id, core::OrderKey{"m"}, {}}, {}});
  later.flows.push_back(
      core::Flow{"ramban", core::FlowType::CommentB, {}, std::nullopt, std::nullopt});
  doc.sections.push_back(later);
  const SectionFlowState state = prepare_section(*engine_, doc, doc.sections);
  ASSERT_EQ(state.section->flows.size(), 5u);
  EXPECT_EQ(state.section->flows[1].id, "rashi");
  ASSERT_EQ(state.section->flows[1].paragraphs.size(), 2u);
  EXPECT_EQ(state.section->flows[1].paragraphs[1].id.hi, 99u);
  EXPECT_EQ(state.section->flows[4].id, "ramban");
  // The later section's anchors come along.
  EXPECT_TRUE(state.anchors.anchors.contains("extra"));
}

TEST_F(MultiFlowSection, TemplateFallsBackToOneFramePerFlow) {
  // Custom constraints over two flows of one id fail validation twice.
  core::SectionNode s;
  s.layout_kind = "custom";
  for (const char* id : {"gemara", "gemara", "tosafot", "notes"}) {
    core::Flow f{id, core::FlowType::Main, {}, std::nullopt, std::nullopt};
    s.flows.push_back(f);
  }
  const PageTemplate t = section_page_template(s, PageSetup{});
  ASSERT_EQ(t.frames.size(), 4u);
  EXPECT_EQ(t.frames[1].role.kind, FrameRoleKind::InnerSpine);
  EXPECT_EQ(t.frames[2].role.kind, FrameRoleKind::OuterMargin);
  EXPECT_EQ(t.frames[3].role.kind, FrameRoleKind::Main);
  EXPECT_EQ(t.frames[3].slot, 4);
  EXPECT_TRUE(t.proportions.empty());
}

}  // namespace
}  // namespace vmr::typeset
