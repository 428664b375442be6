// A typeset run that starts from the previous run's pages must give exactly
// the pages a full run gives, whatever the edit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document_fixture.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/records/page_answer.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::typeset {
namespace {

using fixture::flow;
using fixture::paragraph;
using fixture::section;
using fixture::words;

// A book of some dozen pages: a long single-column section with headings
// that keep with the next paragraph, a chapter that breaks the page and one
// very long paragraph; a second section on an odd page; a section with a
// commentary; a last single-column section.
core::DocumentRoot book() {
  core::DocumentRoot d;
  d.id = core::Ulid{1, 1};
  core::ParagraphStyle body = core::default_body_style();
  body.id = "body";
  body.font_size_pt = 10;
  body.line_height_pt = 12;
  body.space_before_pt = 0;
  body.space_after_pt = 3;
  core::ParagraphStyle head = body;
  head.id = "head";
  head.keep_with_next = true;
  head.space_before_pt = 14;
  core::ParagraphStyle chapter = head;
  chapter.id = "chapter";
  chapter.break_before = core::PageBreakMode::Page;
  d.paragraph_styles = {body, head, chapter};

  core::Flow main = flow("main", core::FlowType::Main);
  for (std::uint64_t k = 0; k < 140; ++k) {
    const char* style = k % 17 == 5 ? "head" : k == 70 ? "chapter" : "body";
    const std::size_t count = k == 30 ? 700 : style == std::string("body") ? 6 + (k * 37) % 55 : 3;
    main.paragraphs.push_back(paragraph(100 + k, words(count, k), style));
  }
  d.sections.push_back(section(1, {main}));

  core::Flow second = flow("main", core::FlowType::Main);
  for (std::uint64_t k = 0; k < 30; ++k)
    second.paragraphs.push_back(paragraph(400 + k, words(10 + (k * 13) % 40, k)));
  d.sections.push_back(section(2, {second}));
  d.sections.back().start_on_odd_page = true;

  core::Flow text = flow("main", core::FlowType::Main);
  core::Flow commentary = flow("rashi", core::FlowType::CommentA);
  for (std::uint64_t k = 0; k < 4; ++k) {
    text.paragraphs.push_back(paragraph(600 + k, words(20, k)));
    commentary.paragraphs.push_back(paragraph(700 + k, words(30, k + 1)));
  }
  d.sections.push_back(section(3, {text, commentary}));

  core::Flow last = flow("main", core::FlowType::Main);
  for (std::uint64_t k = 0; k < 25; ++k)
    last.paragraphs.push_back(paragraph(800 + k, words(8 + (k * 11) % 30, k)));
  d.sections.push_back(section(4, {last}));
  return d;
}

std::vector<core::ParagraphNode>& running(core::DocumentRoot& d, std::size_t s) {
  return d.sections[s].flows.front().paragraphs;
}

struct Edit {
  const char* name;
  std::function<void(core::DocumentRoot&)> apply;
  bool local;  // laid out and paginated near the edit only
};

const Edit kEdits[] = {
    {"a word in the middle", [](core::DocumentRoot& d) { running(d, 0)[64].text += " אור"; },
     true},
    {"the first paragraph", [](core::DocumentRoot& d) { running(d, 0)[0].text = "אור"; }, true},
    {"the last paragraph",
     [](core::DocumentRoot& d) { running(d, 3).back().text += " " + words(40, 3); }, true},
    {"a paragraph that grows a line",
     [](core::DocumentRoot& d) { running(d, 0)[90].text += " " + words(14, 90); }, true},
    {"one that shrinks a page away",
     [](core::DocumentRoot& d) { running(d, 0)[30].text = words(3, 30); }, false},
    {"a paragraph inserted",
     [](core::DocumentRoot& d) {
       auto& p = running(d, 0);
       p.insert(p.begin() + 50, paragraph(5000, words(25, 50)));
     },
     true},
    {"a paragraph deleted",
     [](core::DocumentRoot& d) {
       auto& p = running(d, 1);
       p.erase(p.begin() + 12);
     },
     false},
    {"a heading's style",
     [](core::DocumentRoot& d) { running(d, 0)[107].style_id = "chapter"; }, true},
    {"a style change", [](core::DocumentRoot& d) { d.paragraph_styles[1].space_before_pt = 30; },
     false},
    {"a section added",
     [](core::DocumentRoot& d) {
       core::Flow f = flow("main", core::FlowType::Main);
       f.paragraphs.push_back(paragraph(6000, words(30, 6)));
       d.sections.push_back(section(5, {f}));
     },
     false},
    {"a note added in a commentary section",
     [](core::DocumentRoot& d) {
       d.sections[2].flows[1].paragraphs.push_back(paragraph(6100, words(40, 7)));
     },
     false},
    {"the commentary section's text", [](core::DocumentRoot& d) { running(d, 2)[1].text += " אור"; },
     false},
};

// The answer, written against `since` when it is given; `digests` gets the
// digests of its pages.
std::string answer(std::span<const PageLayout> pages, KeptPageDigests* kept = nullptr,
                   std::span<const std::uint64_t> since = {},
                   std::vector<std::uint64_t>* digests = nullptr) {
  std::string out;
  json::Writer w(out, json::Layout::kAnswer);
  AnswerPageDigests against{since, {}};
  EXPECT_TRUE(write_answer_pages(w, pages, GlyphForm::kFirst, kept, &against));
  if (digests) *digests = std::move(against.digests);
  return out;
}

std::size_t lookups(const TypesetEngine& engine) {
  const CacheCounts c = engine.cache_counts();
  return c.hits + c.misses;
}

std::size_t paragraphs_of(const core::DocumentRoot& d) {
  std::size_t n = 0;
  for (const core::SectionNode& s : d.sections)
    for (const core::Flow& f : s.flows) n += f.paragraphs.size();
  return n;
}

void expect_same_pages(const std::vector<PageLayout>& again, const std::vector<PageLayout>& full,
                       const std::string& what) {
  ASSERT_EQ(again.size(), full.size()) << what;
  for (std::size_t i = 0; i < full.size(); ++i) {
    EXPECT_TRUE(again[i] == full[i]) << what << ": page " << i + 1 << " differs";
  }
}

TEST(TypesetAgain, EveryEditGivesTheFullRunsPages) {
  const auto base = std::make_shared<const core::DocumentRoot>(book());
  // Full runs on an engine of their own (its cache only saves time).
  const auto fresh = new_typeset_engine(PageSetup{});
  ASSERT_GT(typeset_document(*fresh, *base).size(), 10u);
  // The runs built on earlier ones share an engine, as a session's do.
  const auto engine = new_typeset_engine(PageSetup{});
  for (const Edit& edit : kEdits) {
    TypesetMemo first = typeset_document_again(*engine, base, nullptr);
    std::vector<std::uint64_t> held;  // what the reader of the first answer holds
    answer(*first.pages, first.page_digests.get(), {}, &held);
    core::DocumentRoot changed = *base;
    edit.apply(changed);
    const auto edited = std::make_shared<const core::DocumentRoot>(changed);
    const std::size_t before = lookups(*engine);
    TypesetMemo second = typeset_document_again(*engine, edited, &first);
    const std::size_t looked_up = lookups(*engine) - before;
    ASSERT_TRUE(second.pages);

    const std::vector<PageLayout> full = typeset_document(*fresh, *edited);
    expect_same_pages(*second.pages, full, edit.name);
    // The digests taken over are those of pages that did not change: against
    // the first answer, the pages left out are those a fresh run leaves out.
    EXPECT_EQ(answer(*second.pages, second.page_digests.get(), held), answer(full, nullptr, held))
        << edit.name;
    EXPECT_EQ(answer(*second.pages, second.page_digests.get()), answer(full)) << edit.name;
    if (edit.local) {
      EXPECT_LT(looked_up, paragraphs_of(changed) / 2) << edit.name;
    }

    // A next edit builds on the pages this run took over or made.
    changed.sections.front().flows.front().paragraphs[20].text += " " + words(30, 20);
    const auto twice = std::make_shared<const core::DocumentRoot>(changed);
    TypesetMemo third = typeset_document_again(*engine, twice, &second);
    expect_same_pages(*third.pages, typeset_document(*fresh, *twice),
                      std::string(edit.name) + ", then another");
  }
}

TEST(TypesetAgain, PagesStillHeldElsewhereAreCopiedNotTaken) {
  const auto base = std::make_shared<const core::DocumentRoot>(book());
  auto engine = new_typeset_engine(PageSetup{});
  TypesetMemo first = typeset_document_again(*engine, base, nullptr);
  const std::shared_ptr<const std::vector<PageLayout>> held = first.pages;
  const std::vector<PageLayout> kept = *held;
  core::DocumentRoot changed = *base;
  kEdits[0].apply(changed);
  const auto edited = std::make_shared<const core::DocumentRoot>(changed);
  TypesetMemo second = typeset_document_again(*engine, edited, &first);
  EXPECT_TRUE(*held == kept);
  expect_same_pages(*second.pages, typeset_document(*engine, *edited), "held");
}

TEST(TypesetAgain, AnEditLateInARunNamesItsFramesAfterTheRunsFirstFlow) {
  // The first two sections are paginated as one run, whose frames carry the
  // first one's flow id even where the second one's text, in a flow of
  // another id, stands.
  core::DocumentRoot renamed = book();
  renamed.sections[1].flows.front().id = "text";
  const auto base = std::make_shared<const core::DocumentRoot>(renamed);
  const auto engine = new_typeset_engine(PageSetup{});
  TypesetMemo first = typeset_document_again(*engine, base, nullptr);
  core::DocumentRoot changed = *base;
  running(changed, 1)[20].text += " " + words(30, 20);
  const auto edited = std::make_shared<const core::DocumentRoot>(changed);
  TypesetMemo second = typeset_document_again(*engine, edited, &first);
  const auto fresh = new_typeset_engine(PageSetup{});
  expect_same_pages(*second.pages, typeset_document(*fresh, *edited), "an edit in the second");
}

TEST(TypesetAgain, AnythingTheOldPagesDependOnStartsAfresh) {
  struct Case {
    const char* name;
    std::function<void(TypesetEngine&, core::DocumentRoot&)> change;
  };
  const Case cases[] = {
      {"another page setup",
       [](TypesetEngine& e, core::DocumentRoot&) {
         PageSetup setup;
         setup.margin_top_pt += 40;
         set_page_setup(e, setup);
       }},
      {"a cleared cache", [](TypesetEngine& e, core::DocumentRoot&) { clear_layout_cache(e); }},
      {"another document id",
       [](TypesetEngine&, core::DocumentRoot& d) { d.id = core::Ulid{1, 2}; }},
      {"settings that change the page",
       [](TypesetEngine&, core::DocumentRoot& d) {
         d.metadata.document_settings = nlohmann::json{{"marginTopMm", 40}};
       }},
  };
  for (const Case& c : cases) {
    const auto base = std::make_shared<const core::DocumentRoot>(book());
    auto engine = new_typeset_engine(PageSetup{});
    TypesetMemo first = typeset_document_again(*engine, base, nullptr);
    core::DocumentRoot changed = *base;
    c.change(*engine, changed);
    const auto edited = std::make_shared<const core::DocumentRoot>(changed);
    TypesetMemo second = typeset_document_again(*engine, edited, &first);
    expect_same_pages(*second.pages, typeset_document(*engine, *edited), c.name);
  }
}

}  // namespace
}  // namespace vmr::typeset
