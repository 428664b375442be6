// Notes beside their references on every road a section with notes takes:
// a single column (the main frame and its band), and two and three columns.
// A book of verses with a note on every verse, most verses of one line, so
// that pages end on one-line paragraphs that the fit rule takes back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commentary/tractate_fixture.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::typeset {
namespace {

}  // namespace
core::DocumentRoot verses_with_notes_probe(std::size_t verses, std::size_t columns);
namespace {
core::DocumentRoot verses_with_notes(std::size_t verses, std::size_t columns) { return verses_with_notes_probe(verses, columns); }
}
core::DocumentRoot verses_with_notes_probe(std::size_t verses, std::size_t columns) {
  core::DocumentRoot doc;
  doc.metadata.progression = core::Direction::Rtl;
  core::SectionNode s;
  s.id = core::Ulid{9, 3};
  s.name = "פרק";
  if (columns > 1) s.column_count = columns;
  core::Flow main{"main", core::FlowType::Main, {}, std::nullopt, std::nullopt};
  core::Flow notes{"notes", core::FlowType::Footnote, {}, std::nullopt, std::nullopt};
  for (std::size_t v = 0; v < verses; ++v) {
    core::ParagraphNode verse;
    verse.id = core::Ulid{5, v + 1};
    verse.index = core::OrderKey{"a" + std::to_string(1000 + v)};
    verse.style_id = "none";
    // Two verses in three are a few words long, a line in one column; the
    // others run to lines. In narrower columns they take more words, so
    // that a page does not hold more verses than its band can hold notes.
    verse.text =
        testing::hebrew_words(v + 1, (v % 3 == 2 ? 25 + v % 40 : 3 + v % 3) * columns) + "׃";
    core::ParagraphNode note;
    note.id = core::Ulid{6, v + 1};
    note.index = verse.index;
    note.style_id = "none";
    note.text = testing::hebrew_words(500 + v, 4 + (v * 7) % 12) + ".";
    const std::string id = "n" + std::to_string(v);
    s.anchors.anchors[id] = core::AnchorDefinition{
        id, "main", verse.id, core::TextAnchor{verse.id, core::OrderKey{"m"}, {}}, {}};
    s.anchors.primary_node_to_anchors[verse.id].push_back(id);
    s.anchors.anchor_to_commentaries[id].push_back(
        core::CommentaryLink{"notes", note.id, id, static_cast<std::uint32_t>(v)});
    s.anchors.commentary_to_anchor[note.id] = id;
    main.paragraphs.push_back(std::move(verse));
    notes.paragraphs.push_back(std::move(note));
  }
  s.flows = {std::move(main), std::move(notes)};
  doc.sections.push_back(std::move(s));
  return doc;
}

namespace {
bool is_notes_frame(const FrameLayout& f) {
  return f.flow_id == "notes" || f.frame_id.find("_footnote_") != std::string::npos;
}

TEST(FootnoteReferences, EveryNoteOnThePageOfItsVerseOrWhereItsBandRanOut) {
  const auto engine = new_typeset_engine(PageSetup{});
  const struct {
    const char* name;
    std::size_t columns;
    std::size_t verses;
  } cases[] = {
      {"one column", 1, 120},
      {"two columns", 2, 160},
      {"three columns", 3, 200},
  };
  for (const auto& c : cases) {
    const core::DocumentRoot doc = verses_with_notes(c.verses, c.columns);
    const std::vector<PageLayout> pages = typeset_document(*engine, doc);
    ASSERT_GE(pages.size(), 3u) << c.name;
    std::map<core::Ulid, std::size_t> first_page;  // of each paragraph's first line
    std::vector<std::size_t> band_lines(pages.size(), 0);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      for (const FrameLayout& f : pages[p].frames) {
        if (is_notes_frame(f)) band_lines[p] += f.lines.size();
        for (const LineLayout& line : f.lines) {
          if (line.paragraph_id) first_page.emplace(*line.paragraph_id, p);
        }
      }
    }
    const core::SectionNode& s = doc.sections[0];
    std::size_t beside = 0;
    for (std::size_t v = 0; v < c.verses; ++v) {
      const core::Ulid verse = s.flows[0].paragraphs[v].id;
      const core::Ulid note = s.flows[1].paragraphs[v].id;
      ASSERT_TRUE(first_page.contains(verse) && first_page.contains(note)) << c.name << " " << v;
      const std::size_t verse_page = first_page.at(verse);
      const std::size_t note_page = first_page.at(note);
      EXPECT_GE(note_page, verse_page) << c.name << ": the note of verse " << v;
      for (std::size_t p = verse_page; p < note_page; ++p)
        EXPECT_GT(band_lines[p], 0u) << c.name << ": verse " << v << ", band of page " << p + 1;
      beside += note_page == verse_page;
    }
    // Most notes are beside their verse.
    EXPECT_GT(beside, c.verses * 3 / 4) << c.name;
  }
}

}  // namespace
}  // namespace vmr::typeset
