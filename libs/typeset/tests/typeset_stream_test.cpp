// Pages handed out in batches as they are decided must be exactly the pages
// of a whole run, wherever the windows of running text begin and end.
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../../bench/running_text_generator.hpp"
#include "document_fixture.hpp"
#include "typeset_stream.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::typeset {
namespace {

using fixture::flow;
using fixture::paragraph;
using fixture::section;
using fixture::words;

core::ParagraphStyle style(std::string id, float size = 10, float leading = 12) {
  core::ParagraphStyle s = core::default_body_style();
  s.id = std::move(id);
  s.font_size_pt = size;
  s.line_height_pt = leading;
  s.space_after_pt = 3;
  return s;
}

core::DocumentRoot with_styles(std::vector<core::ParagraphStyle> extra = {}) {
  core::DocumentRoot d;
  d.id = core::Ulid{1, 1};
  d.paragraph_styles.push_back(style("body"));
  for (core::ParagraphStyle& s : extra) d.paragraph_styles.push_back(std::move(s));
  return d;
}

core::Flow main_flow(std::uint64_t first_id, std::size_t count,
                     const std::function<std::string(std::size_t)>& style_of,
                     const std::function<std::size_t(std::size_t)>& words_of) {
  core::Flow f = flow("main", core::FlowType::Main);
  for (std::size_t k = 0; k < count; ++k)
    f.paragraphs.push_back(paragraph(first_id + k, words(words_of(k), k), style_of(k)));
  return f;
}

std::string body(std::size_t) { return "body"; }

// Headings that keep with what follows, in chains of up to four, and long
// paragraphs that keep their lines together.
core::DocumentRoot keeps() {
  core::ParagraphStyle head = style("head", 12, 15);
  head.keep_with_next = true;
  head.space_before_pt = 10;
  core::DocumentRoot d = with_styles({head});
  core::Flow f = main_flow(
      100, 90, [](std::size_t k) { return k % 9 < (k % 4) + 1 ? "head" : "body"; },
      [](std::size_t k) { return k % 9 < 4 ? 4 : 20 + (k * 37) % 180; });
  for (std::size_t k = 5; k < f.paragraphs.size(); k += 11)
    f.paragraphs[k].overrides.emplace().keep_lines_together = true;
  d.sections.push_back(section(1, {f}));
  return d;
}

// Paragraphs of one to a dozen lines whose style asks for four lines on
// either side of a break.
core::DocumentRoot widows_and_orphans() {
  core::ParagraphStyle strict = style("strict");
  strict.orphan_control = 4;
  strict.widow_control = 4;
  core::DocumentRoot d = with_styles({strict});
  d.sections.push_back(section(
      1, {main_flow(
             100, 80, [](std::size_t k) { return k % 3 ? "strict" : "body"; },
             [](std::size_t k) { return 5 + (k * 53) % 140; })}));
  return d;
}

// Chapters that begin on odd pages, forced breaks before and after, and
// sections that begin on odd pages by the document's setting.
core::DocumentRoot odd_pages() {
  core::ParagraphStyle chapter = style("chapter", 14, 18);
  chapter.force_odd_page = true;
  chapter.keep_with_next = true;
  core::DocumentRoot d = with_styles({chapter});
  d.metadata.document_settings = nlohmann::json{{"startSectionsOnOddPage", true}};
  for (std::uint64_t s = 0; s < 3; ++s) {
    core::Flow f = main_flow(
        100 + 100 * s, 40, [](std::size_t k) { return k % 13 == 6 ? "chapter" : "body"; },
        [](std::size_t k) { return 10 + (k * 29) % 120; });
    f.paragraphs[9].overrides.emplace().force_page_break_before = true;
    f.paragraphs[21].overrides.emplace().force_page_break_after = true;
    d.sections.push_back(section(s + 1, {f}));
  }
  return d;
}

// Images and ornaments placed with their lines, paragraphs without text,
// drop caps, and two runs of sections whose flows have other ids.
core::DocumentRoot attachments() {
  core::ParagraphStyle initial = style("initial");
  initial.drop_cap.emplace().enabled = true;
  initial.drop_cap->lines = 2;
  core::DocumentRoot d = with_styles({initial});
  core::Flow f = main_flow(
      100, 60, [](std::size_t k) { return k % 10 == 3 ? "initial" : "body"; },
      [](std::size_t k) { return k % 7 == 4 ? 0 : 8 + (k * 31) % 90; });
  for (std::size_t k = 2; k < f.paragraphs.size(); k += 6) {
    core::ImageAttachment& image = f.paragraphs[k].image.emplace();
    image.asset_path = "assets/figure.png";
    image.width_pt = 200;
    image.height_pt = 120;
    image.intrinsic_width_px = 800;
    image.intrinsic_height_px = 480;
  }
  for (std::size_t k = 5; k < f.paragraphs.size(); k += 8) {
    core::OrnamentRef& ornament = f.paragraphs[k].ornament.emplace();
    ornament.ornament_id = "rule";
    ornament.width_pt = 80;
    ornament.height_pt = 12;
    if (k % 3 == 0) f.paragraphs[k].ornament->placement = core::OrnamentPosition::BeforeParagraph;
  }
  d.sections.push_back(section(1, {f}));
  core::Flow other = main_flow(300, 20, body, [](std::size_t k) { return 30 + k * 5; });
  other.id = "text";
  d.sections.push_back(section(2, {other}));
  return d;
}

// Plain sections around a section in columns with footnotes, one with a
// commentary, one with footnotes beside its text, and an empty one.
core::DocumentRoot mixed_sections() {
  core::DocumentRoot d = with_styles();
  auto plain = [&](std::uint64_t s, std::size_t count) {
    d.sections.push_back(section(
        s, {main_flow(100 * s, count, body, [](std::size_t k) { return 15 + (k * 41) % 110; })}));
  };
  plain(1, 25);
  core::Flow notes = flow("notes", core::FlowType::Footnote);
  for (std::uint64_t k = 0; k < 6; ++k) notes.paragraphs.push_back(paragraph(250 + k, words(12, k)));
  d.sections.push_back(section(
      2, {main_flow(200, 20, body, [](std::size_t k) { return 30 + k * 7; }), notes}));
  d.sections.back().column_count = 2;
  plain(3, 18);
  core::Flow commentary = flow("rashi", core::FlowType::CommentA);
  for (std::uint64_t k = 0; k < 4; ++k)
    commentary.paragraphs.push_back(paragraph(450 + k, words(30, k + 1)));
  d.sections.push_back(section(
      4, {main_flow(400, 4, body, [](std::size_t) { return 20; }), commentary}));
  d.sections.back().start_on_odd_page = true;
  plain(5, 12);
  d.sections.push_back(section(
      6, {main_flow(600, 5, body, [](std::size_t k) { return 40 + k; }), notes}));
  d.sections.push_back(section(7, {}));
  plain(8, 9);
  return d;
}

// After a plain section, one in columns whose first footnote flow has no id
// and no lines: its footnotes take the next flow's id.
core::DocumentRoot footnotes_after_an_unnamed_flow() {
  core::DocumentRoot d = with_styles();
  d.sections.push_back(
      section(1, {main_flow(50, 10, body, [](std::size_t k) { return 20 + k * 9; })}));
  core::Flow unnamed = flow("", core::FlowType::Footnote);
  unnamed.paragraphs.push_back(paragraph(250, ""));
  core::Flow notes = flow("notes-b", core::FlowType::Footnote);
  for (std::uint64_t k = 0; k < 3; ++k) notes.paragraphs.push_back(paragraph(260 + k, words(12, k)));
  d.sections.push_back(section(
      2, {main_flow(100, 12, body, [](std::size_t k) { return 30 + k * 7; }), unnamed, notes}));
  d.sections.back().column_count = 2;
  return d;
}

core::DocumentRoot commentary_only() {
  core::DocumentRoot d = mixed_sections();
  d.sections = {d.sections[3]};
  return d;
}

// A style and a page size that cannot be used: both are set aside and
// reported on the first page.
core::DocumentRoot unusable_settings() {
  core::DocumentRoot d = with_styles({style("huge", 5000, 6000)});
  d.metadata.document_settings = nlohmann::json{{"pageWidthMm", 5}};
  d.sections.push_back(section(
      1, {main_flow(
             100, 8, [](std::size_t k) { return k == 4 ? "huge" : "body"; },
             [](std::size_t k) { return 3 + k; })}));
  return d;
}

core::DocumentRoot no_sections() { return core::DocumentRoot{}; }

core::DocumentRoot no_text() {
  core::DocumentRoot d = with_styles();
  d.sections.push_back(section(1, {}));
  d.sections.push_back(section(2, {flow("main", core::FlowType::Main)}));
  return d;
}

struct Document {
  const char* name;
  std::function<core::DocumentRoot()> make;
  bool reports = false;  // its first page carries what was set aside
};

const Document kDocuments[] = {
    {"the generated book's shape", [] { return bench::generate_running_text_book(40); }},
    {"keep-with-next and keep-together chains", keeps},
    {"widows and orphans", widows_and_orphans},
    {"odd-page starts and forced breaks", odd_pages},
    {"images, ornaments, drop caps and empty paragraphs", attachments},
    {"sections in columns and with commentaries between plain ones", mixed_sections},
    {"one section with a commentary", commentary_only},
    {"footnotes after an unnamed flow without lines", footnotes_after_an_unnamed_flow},
    {"settings set aside", unusable_settings, true},
    {"no sections", no_sections},
    {"sections without text", no_text},
};

const StreamWindow kWindows[] = {{1, SIZE_MAX}, {2, SIZE_MAX}, {3, SIZE_MAX}, {1000, 400}, {}};

std::vector<std::vector<PageLayout>> streamed(const TypesetEngine& engine,
                                              const core::DocumentRoot& document,
                                              const StreamWindow& window) {
  std::vector<std::vector<PageLayout>> batches;
  typeset_document_streamed(engine, document,
                            [&](std::vector<PageLayout>&& pages) { batches.push_back(std::move(pages)); },
                            window);
  return batches;
}

TEST(TypesetStreamed, EveryWindowGivesTheWholeRunsPages) {
  for (const Document& doc : kDocuments) {
    const core::DocumentRoot document = doc.make();
    const std::vector<PageLayout> whole =
        typeset_document(*new_typeset_engine(read_page_setup(document)), document);
    ASSERT_FALSE(whole.empty()) << doc.name;
    EXPECT_EQ(!whole.front().diagnostics.empty(), doc.reports) << doc.name;
    for (const StreamWindow& window : kWindows) {
      const std::string what = std::string(doc.name) + ", window of " +
                               std::to_string(window.paragraphs) + " paragraphs";
      const auto engine = new_typeset_engine(read_page_setup(document));
      engine->set_keeps_layouts(false);
      std::vector<PageLayout> pages;
      for (std::vector<PageLayout>& batch : streamed(*engine, document, window)) {
        EXPECT_FALSE(batch.empty()) << what;
        std::move(batch.begin(), batch.end(), std::back_inserter(pages));
      }
      if (pages.size() != whole.size()) {
        ADD_FAILURE() << what << ": " << pages.size() << " pages, not " << whole.size();
        continue;
      }
      for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_TRUE(pages[i] == whole[i]) << what << ": page " << i + 1 << " differs";
    }
  }
}

TEST(TypesetStreamed, TheFirstPagesGoOutBeforeTheTextIsLaidOut) {
  const core::DocumentRoot document = keeps();
  const std::size_t paragraphs = document.sections.front().flows.front().paragraphs.size();
  const auto engine = new_typeset_engine(read_page_setup(document));
  std::vector<std::size_t> looked_up;  // paragraphs laid out or found, at each batch
  std::size_t pages = 0;
  typeset_document_streamed(
      *engine, document,
      [&](std::vector<PageLayout>&& batch) {
        const CacheCounts c = engine->cache_counts();
        looked_up.push_back(c.hits + c.misses);
        pages += batch.size();
      },
      StreamWindow{3, SIZE_MAX});
  ASSERT_GT(looked_up.size(), 3u);
  EXPECT_LT(looked_up.front(), paragraphs / 3);
  EXPECT_LT(looked_up[looked_up.size() / 2], paragraphs);
  EXPECT_EQ(pages, typeset_document(*engine, document).size());
}

const struct {
  const char* name;
  StreamCaller caller;
} kCallers[] = {{"any caller", StreamCaller::Any},
                {"a caller outside the pool", StreamCaller::OutsideThePool}};

TEST(TypesetStreamed, TheSinkRunsOnTheCallersThreadAndNeverInsideItself) {
  // A sink with parallel work of its own, nested, as a writer's page pass
  // has: waiting in it must not take up the typesetter's stages.
  const core::DocumentRoot document = bench::generate_running_text_book(60);
  for (const auto& [name, how] : kCallers) {
    const auto engine = new_typeset_engine(read_page_setup(document));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> inside{false};
    std::size_t pages = 0;
    std::size_t foreign = 0;
    std::size_t nested = 0;
    typeset_document_streamed(
        *engine, document,
        [&](std::vector<PageLayout>&& batch) {
          if (inside.exchange(true)) ++nested;
          if (std::this_thread::get_id() != caller) ++foreign;
          std::atomic<std::size_t> glyphs{0};
          tbb::parallel_for(std::size_t{0}, batch.size(), [&](std::size_t i) {
            tbb::parallel_for(std::size_t{0}, batch[i].frames.size(), [&](std::size_t f) {
              for (const LineLayout& line : batch[i].frames[f].lines) glyphs += line.glyphs.size();
            });
          });
          EXPECT_GT(glyphs.load(), 0u) << name;
          pages += batch.size();
          inside = false;
        },
        StreamWindow{2, SIZE_MAX}, how);
    EXPECT_EQ(nested, 0u) << name;
    EXPECT_EQ(foreign, 0u) << name;
    EXPECT_EQ(pages, typeset_document(*engine, document).size()) << name;
  }
}

TEST(TypesetStreamed, CallersInsideThePoolOrAnArenaOfOneGetTheirPages) {
  // A caller that is a task of the pool, or the one thread of its arena,
  // holds a thread of its arena while it waits for batches: its stages must
  // still find threads to run on. A caller outside the pool may have the
  // stages share its arena.
  const core::DocumentRoot document = bench::generate_running_text_book(40);
  const auto engine = new_typeset_engine(read_page_setup(document));
  const std::size_t expected = typeset_document(*engine, document).size();
  const auto streamed_pages = [&](StreamCaller caller) {
    std::size_t pages = 0;
    typeset_document_streamed(
        *engine, document,
        [&](std::vector<PageLayout>&& batch) {
          tbb::parallel_for(std::size_t{0}, batch.size(), [](std::size_t) {});
          pages += batch.size();
        },
        StreamWindow{3, SIZE_MAX}, caller);
    return pages;
  };
  EXPECT_EQ(streamed_pages(StreamCaller::OutsideThePool), expected);
  tbb::task_arena one(1);
  EXPECT_EQ(one.execute([&] { return streamed_pages(StreamCaller::Any); }), expected);
  // More callers at once than the machine may have threads.
  std::atomic<std::size_t> wrong{0};
  tbb::parallel_for(std::size_t{0}, std::size_t{4}, [&](std::size_t) {
    if (streamed_pages(StreamCaller::Any) != expected) ++wrong;
  });
  EXPECT_EQ(wrong.load(), 0u);
}

TEST(TypesetStreamed, ASinkThatThrowsStopsTheRun) {
  const core::DocumentRoot document = keeps();
  for (const auto& [name, how] : kCallers) {
    const auto engine = new_typeset_engine(read_page_setup(document));
    std::size_t calls = 0;
    EXPECT_THROW(typeset_document_streamed(
                     *engine, document,
                     [&](std::vector<PageLayout>&&) {
                       if (++calls == 2) throw std::runtime_error("disk full");
                     },
                     StreamWindow{2, SIZE_MAX}, how),
                 std::runtime_error)
        << name;
    EXPECT_EQ(calls, 2u) << name;
  }
}

TEST(TypesetStreamed, ARunStoppedHalfWayLeavesNoHalfLaidParagraphsInTheCache) {
  // The run stops while later windows are being laid out; an engine that
  // keeps its layouts must hold whole paragraphs only, so that the next run
  // on it gives the pages a fresh engine gives.
  const core::DocumentRoot document = bench::generate_running_text_book(300);
  const auto fresh = new_typeset_engine(read_page_setup(document));
  fresh->set_keeps_layouts(false);
  const std::vector<PageLayout> expected = typeset_document(*fresh, document);
  for (const std::size_t stop_at : {1u, 2u, 3u}) {
    const auto engine = new_typeset_engine(read_page_setup(document));
    ASSERT_TRUE(engine->keeps_layouts());
    std::size_t calls = 0;
    EXPECT_THROW(typeset_document_streamed(
                     *engine, document,
                     [&](std::vector<PageLayout>&&) {
                       if (++calls == stop_at) throw std::runtime_error("disk full");
                     },
                     StreamWindow{16, SIZE_MAX}),
                 std::runtime_error);
    EXPECT_TRUE(typeset_document(*engine, document) == expected)
        << "stopped at batch " << stop_at;
  }
}

TEST(TypesetStreamed, PublicRoadHandsOutTheSamePages) {
  const core::DocumentRoot document = mixed_sections();
  const auto engine = new_typeset_engine(read_page_setup(document));
  std::vector<PageLayout> pages;
  std::size_t batches = 0;
  typeset_document_streamed(*engine, document, [&](std::vector<PageLayout>&& batch) {
    ++batches;
    std::move(batch.begin(), batch.end(), std::back_inserter(pages));
  });
  EXPECT_GT(batches, 1u);  // each kind of section hands its pages out by itself
  EXPECT_TRUE(pages == typeset_document(*engine, document));
}

}  // namespace
}  // namespace vmr::typeset
