/*
 * Checks how a whole document becomes numbered pages: the layout mode picked for a section, how
 * sections join, when blank pages appear, and what is reported when settings cannot be used. The
 * fixture holds an engine and a document with two styles but no sections. A test adds sections
 * built by the flow helper, changes flags or settings in place, then runs typeset_document and
 * inspects the returned pages. Text is short and line height fixed at 12 pt, so page counts and
 * column differences can be worked out by hand. The engine keeps its paragraph cache between runs
 * within a test, which the cache counts depend on.
 */
#include "vmr/typeset/typeset_document.hpp"

#include <gtest/gtest.h>

#include <harfbuzz/hb.h>

#include <cmath>

#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"

namespace vmr::typeset {
namespace {

// Builds a flow of one-word paragraphs with equal text and style, so that only their ids tell them
// apart. Callers that put several flows into one laid-out document pass separate first_id values
// to keep the ids distinct; for example, 1 and 5 for a main flow and its commentary.
core::Flow flow(std::string id, core::FlowType type, std::size_t paragraphs,
                std::uint64_t first_id = 1, std::string style = "body") {
  core::Flow f;
  f.id = std::move(id);
  f.flow_type = type;
  for (std::size_t k = 0; k < paragraphs; ++k) {
    core::ParagraphNode p;
    // The pair holds the high and low 64 bits. With first_id 1 the first paragraph is 7 * 2^64 +
    // 1, which in the 26-digit base-32 form reads 0000000000003G000000000001, the id expected in
    // the override messages of the last test.
    p.id = core::Ulid{7, first_id + k};
    p.style_id = style;
    p.text = "שלום";
    f.paragraphs.push_back(std::move(p));
  }
  return f;
}

// GoogleTest builds a new fixture object for each test, so a test starts with an empty document
// and an engine whose cache counts are zero.
class TypesetDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = new_typeset_engine(PageSetup{});
    core::ParagraphStyle body = core::default_body_style();
    body.id = "body";
    // Fixed metrics without paragraph spacing make n one-line paragraphs exactly 12n pt high,
    // whatever the defaults of the body style are.
    body.line_height_pt = 12;
    body.font_size_pt = 10;
    body.space_before_pt = 0;
    body.space_after_pt = 0;
    // Copied after the metrics are set, so the two styles differ only in id and column span.
    core::ParagraphStyle wide = body;
    wide.id = "wide";
    wide.column_span = core::ColumnSpan::SpanAllColumns;
    // The order matters: the test of unusable settings changes the body style through index 0.
    document_.paragraph_styles = {body, wide};
  }

  // Returns a reference into the sections vector so that a caller can set flags on the new
  // section. Use it before the next add_section or clear: a push_back may reallocate the vector
  // and leave the reference dangling.
  core::SectionNode& add_section(std::vector<core::Flow> flows) {
    core::SectionNode s;
    // Taken before the push, so ids and names count from 1. After a clear the numbering starts
    // again at 1.
    s.id = core::Ulid{3, document_.sections.size() + 1};
    s.name = "section " + std::to_string(document_.sections.size() + 1);
    s.flows = std::move(flows);
    document_.sections.push_back(std::move(s));
    return document_.sections.back();
  }

  std::unique_ptr<TypesetEngine> engine_;
  core::DocumentRoot document_;
};

TEST_F(TypesetDocument, NoSectionsGiveOneGemaraPage) {
  auto pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].frames.size(), 1u);
  EXPECT_EQ(pages[0].frames[0].frame_id, "frame_1_gemara");
  EXPECT_FLOAT_EQ(pages[0].frames[0].rect.height, 714.33f);
  // A section without flows gives the same page.
  add_section({});
  pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0].frames[0].frame_id, "frame_1_gemara");
}

// Calls plan_section alone, without laying anything out. A commentary flow decides for MultiFlow
// even when two columns are asked for, whereas footnotes give MultiFlow only without a column
// count. A paragraph spanning all columns makes the section Columns even with a single column.
// Counts are brought into the range 1 to 6: 0 becomes 1 and 9 becomes 6.
TEST_F(TypesetDocument, SectionModes) {
  struct Case {
    const char* name;
    std::vector<core::Flow> flows;
    std::optional<std::size_t> columns;
    SectionMode mode;
    std::size_t column_count;
  };
  using T = core::FlowType;
  const Case cases[] = {
      {"one flow", {flow("main", T::Main, 1)}, std::nullopt, SectionMode::Plain, 1},
      {"zero columns", {flow("main", T::Main, 1)}, 0, SectionMode::Plain, 1},
      {"nine columns", {flow("main", T::Main, 1)}, 9, SectionMode::Columns, 6},
      {"spanning", {flow("main", T::Main, 1, 1, "wide")}, std::nullopt, SectionMode::Columns, 1},
      {"commentary",
       {flow("main", T::Main, 1), flow("rashi", T::CommentA, 1)},
       2,
       SectionMode::MultiFlow,
       2},
      {"footnotes",
       {flow("main", T::Main, 1), flow("notes", T::Footnote, 1)},
       std::nullopt,
       SectionMode::MultiFlow,
       1},
      {"footnotes in columns",
       {flow("main", T::Main, 1), flow("notes", T::Footnote, 1)},
       2,
       SectionMode::Columns,
       2},
  };
  for (const Case& c : cases) {
    core::SectionNode s;
    s.flows = c.flows;
    s.column_count = c.columns;
    const SectionPlan plan = plan_section(document_, s);
    EXPECT_EQ(plan.mode, c.mode) << c.name;
    EXPECT_EQ(plan.column_count, c.column_count) << c.name;
  }
}

TEST_F(TypesetDocument, MultiFlowSections) {
  // A one-section document goes to the multi-flow layout as a whole.
  add_section(
      {flow("main", core::FlowType::Main, 1, 1), flow("rashi", core::FlowType::CommentA, 1, 5)});
  auto pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].frames[0].frame_id, "frame_1_main");

  // After a one-page plain section, a multi-flow section that starts on an
  // odd page gets a blank page before it, and its pages continue the
  // document's numbering.
  document_.sections.clear();
  add_section({flow("main", core::FlowType::Main, 1, 20)});
  add_section(
      {flow("main", core::FlowType::Main, 1, 30), flow("rashi", core::FlowType::CommentA, 1, 40)})
      .start_on_odd_page = true;
  pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  // Page 1 holds the plain section. The next free page would be 2, which is even, so a blank takes
  // it and the multi-flow section begins on page 3, at index 2.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_TRUE(pages[1].is_blank);
  EXPECT_EQ(pages[2].page_index, 2u);
  EXPECT_EQ(pages[2].page_number_gematria, "ג׳");
  EXPECT_EQ(pages[2].frames[0].flow_id, "main");

  // Without the odd start the multi-flow section follows on page 2.
  document_.sections.back().start_on_odd_page = false;
  pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].page_number_gematria, "ב׳");
}

TEST_F(TypesetDocument, ColumnsOfRealParagraphsBalance) {
  // One-line paragraphs of the body style, 12 pt lines without spacing.
  for (const std::size_t count : {10u, 11u}) {
    // Leaves just one section for this count, so its frames are those at the front of the page.
    document_.sections.clear();
    add_section({flow("main", core::FlowType::Main, count)}).column_count = 2;
    const auto pages = typeset_document(*engine_, document_);
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(pages.size(), 1u);
    const PageLayout& page = pages[0];
    ASSERT_EQ(page.frames.size(), 2u);
    EXPECT_FLOAT_EQ(page.frames[0].lines[0].height, 12);
    // Ten lines split 5 and 5, so both columns end level. Eleven split 6 and 5, and the columns
    // end 6 * 12 - 5 * 12 = 12 pt apart; no split of an odd number of equal lines does better, so
    // the page reports the difference as above its 2 pt threshold.
    if (count == 10) {
      EXPECT_TRUE(page.diagnostics.empty());
    } else {
      ASSERT_EQ(page.diagnostics.size(), 1u);
      EXPECT_EQ(page.diagnostics[0].message,
                "Page 1: residual column bottom delta is 12.00pt (threshold 2.00pt)");
    }
  }
}

TEST_F(TypesetDocument, SectionsJoinWithContinuousPagesAndOddStarts) {
  // Three plain sections: the second asks for an odd page, the third is in
  // columns with a footnote band.
  add_section({flow("main", core::FlowType::Main, 1, 1)});
  add_section({flow("main", core::FlowType::Main, 1, 10)}).start_on_odd_page = true;
  core::SectionNode& third = add_section(
      {flow("main", core::FlowType::Main, 2, 20), flow("notes", core::FlowType::Footnote, 1, 30)});
  third.column_count = 2;
  const auto pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  // Page 1 is the first section, page 2 the blank, page 3 the second section, and page 4 the
  // third, which does not share the page of the plain section before it. The footnote band is the
  // last frame of its page.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_FALSE(pages[0].is_blank);
  EXPECT_TRUE(pages[1].is_blank);
  EXPECT_EQ(pages[2].frames[0].frame_id, "frame_3_main");
  EXPECT_EQ(pages[3].page_index, 3u);
  EXPECT_EQ(pages[3].page_number_gematria, "ד׳");
  EXPECT_EQ(pages[3].frames.back().frame_id, "frame_4_footnote_notes");
}

TEST_F(TypesetDocument, OddPageFlagFromTheSettings) {
  // Two plain sections share a page unless the second must start on an
  // odd one.
  add_section({flow("main", core::FlowType::Main, 1, 1)});
  add_section({flow("main", core::FlowType::Main, 1, 10)});
  struct Case {
    const char* settings;
    std::size_t pages;
  };
  // One true key is enough, even beside another that is false. A string such as "yes" does not
  // count as true, and settings that are not an object are ignored. Three pages mean text, blank,
  // text; one page means that the sections share it.
  const Case cases[] = {
      {R"({"chaptersStartOnOddPage": false, "forceOddPageOnSections": true})", 3},
      {R"({"startSectionsOnOddPage": "yes"})", 1},
      {R"({"chaptersStartOnOddPage": true})", 3},
      {R"([])", 1},
  };
  for (const Case& c : cases) {
    document_.metadata.document_settings = nlohmann::json::parse(c.settings);
    const auto pages = typeset_document(*engine_, document_);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.size(), c.pages) << c.settings;
  }
}

// Compares the top of the image with the lowest ink of the pointed line instead of its nominal
// line box, since vowel points can hang below the baseline.
TEST_F(TypesetDocument, AnImageClearsTheMarksOfTheLineAbove) {
  // Pointed text with marks below its letters, then an image: in a paragraph
  // of its own, or the pointed paragraph's own image below its text.
  for (const bool own : {false, true}) {
    document_.sections.clear();
    core::Flow main = flow("main", core::FlowType::Main, 2);
    main.paragraphs[0].text = "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם";
    core::ImageAttachment image;
    image.asset_path = "a.png";
    image.width_pt = 100;
    image.height_pt = 50;
    // Twice as wide as high in pixels, as in points, so the requested 100 by 50 pt keeps the
    // image's proportions.
    image.intrinsic_width_px = 200;
    image.intrinsic_height_px = 100;
    if (own) {
      main.paragraphs[0].image = image;
    } else {
      // With its text gone this paragraph yields only the image's line, so in both variants
      // lines[0] is the pointed text and lines[1] the empty line of the image.
      main.paragraphs[1].text.clear();
      main.paragraphs[1].image = image;
    }
    add_section({std::move(main)});
    const auto pages = typeset_document(*engine_, document_);
    ASSERT_EQ(pages.size(), 1u) << own;
    ASSERT_EQ(pages[0].images.size(), 1u) << own;
    const FrameLayout& frame = pages[0].frames[0];
    const LineLayout& text = frame.lines[0];
    ASSERT_FALSE(text.text.empty());
    ASSERT_TRUE(frame.lines.size() > 1 && frame.lines[1].text.empty()) << "the image's line";
    // The lowest point of any glyph of the line, from its outline.
    float lowest = frame.rect.y + text.baseline_y;
    for (const PositionedGlyph& g : text.glyphs) {
      const SharedFace face = lookup_face(engine_->font_store(), text.fonts[g.font_index]);
      ASSERT_TRUE(face && face->shaping);
      hb_glyph_extents_t extents{};
      // Glyphs for which the font gives no extents add nothing to the lowest point.
      if (!hb_font_get_glyph_extents(face->shaping->font(), g.glyph_id, &extents)) continue;
      // HarfBuzz measures upwards from the baseline and gives a negative height, so bearing plus
      // height is the glyph's bottom edge. Negating it gives the depth below the baseline in font
      // units, which is then scaled to points. With bearing -50, height -150, 1000 units per em
      // and a glyph height of 10, the depth is 200 * 10 / 1000 = 2 pt.
      const float below = -static_cast<float>(extents.y_bearing + extents.height) * g.height /
                          static_cast<float>(face->shaping->units_per_em());
      // Page coordinates grow downwards while the glyph's own offset g.y raises it, hence the
      // subtraction. The maximum is therefore the lowest point on the page.
      lowest = std::max(lowest, frame.rect.y + text.baseline_y + below - g.y);
    }
    // Guards the test itself: without marks well below the baseline, the check on the image would
    // pass without proving anything.
    EXPECT_GT(lowest, frame.rect.y + text.baseline_y + 1) << "the marks reach below the baseline";
    EXPECT_GE(pages[0].images[0].rect.y, lowest - 0.01f) << own;
  }
}

TEST_F(TypesetDocument, MillimetreSettingsRunOnATemporaryEngine) {
  // Side margins narrow enough for the 12 mm page below.
  PageSetup narrow;
  // The two margins leave about 30 pt of a 34.02 pt page. The default side margins, 85.04 and
  // 56.69 pt, would cross on it and produce a diagnostic, which this test expects not to see.
  narrow.margin_inside_pt = narrow.margin_outside_pt = 2;
  engine_ = new_typeset_engine(narrow);
  add_section({flow("main", core::FlowType::Main, 3)});
  ASSERT_FALSE(typeset_document(*engine_, document_).empty());
  const std::uint64_t misses = engine_->cache_counts().misses;
  // The three paragraphs have the same text and style, yet each counts as a miss of its own.
  EXPECT_EQ(misses, 3u);
  // Same setup: the engine's cache serves the second run.
  ASSERT_FALSE(typeset_document(*engine_, document_).empty());
  EXPECT_EQ(engine_->cache_counts().hits, 3u);
  // A 12 mm page width (34.02 pt) is not the engine's: the run is on an
  // engine of its own, and the session's cache neither serves nor receives
  // anything.
  document_.metadata.document_settings = nlohmann::json::parse(R"({"pageWidthMm": 12})");
  const auto pages = typeset_document(*engine_, document_);
  ASSERT_FALSE(pages.empty());
  EXPECT_NEAR(pages[0].dimensions.width, 34.015747, 0.0001);
  EXPECT_TRUE(pages[0].diagnostics.empty());
  // Unchanged counts after the third run show that the other page width neither looked up nor
  // stored paragraphs here.
  EXPECT_EQ(engine_->cache_counts().hits, 3u);
  EXPECT_EQ(engine_->cache_counts().misses, 3u);
  EXPECT_EQ(engine_->cached_paragraphs(), 3u);
}

// A setting that leaves no room for a line, or that a PDF page cannot hold,
// is an Error of the first page naming it; the unusable value gives way to
// its default, so the text is still laid out on a page PDF can hold.
TEST_F(TypesetDocument, UnusableSettingsAreErrorsOfTheFirstPage) {
  // Each case ties settings and body style sizes to the expected code and message parts. The
  // default page_width holds for all of them, because a page size that is rejected falls back to
  // the default width. The value 1e39 is beyond the range of a float, which is why its message
  // speaks of inf.
  struct Case {
    const char* name;
    const char* settings;
    float font_size = 10;
    float line_height = 12;
    const char* code;
    std::vector<std::string> messages;  // each found in one diagnostic, in order
    float page_width = 595.28f;
  } cases[] = {
      {"10.01 mm page",
       R"({"pageWidthMm": 10.01})",
       10,
       12,
       kPageSetupUnusable,
       {"the inside margin 85.04 pt and the outside margin 56.69 pt meet or cross on a page "
        "28.374804 pt wide",
        "the default margins do not fit that page either; the default page size is used"}},
      {"margins wider than the page",
       R"({"marginInsideMm": 150, "marginOutsideMm": 150})",
       10,
       12,
       kPageSetupUnusable,
       {"the inside margin 425.19684 pt and the outside margin 425.19684 pt meet or cross on a "
        "page 595.28 pt wide, which leaves no room for a line; the default margins are used"}},
      {"top and bottom meet",
       R"({"marginTopPt": 400, "marginBottomPt": 441.89})",
       10,
       12,
       kPageSetupUnusable,
       {"the top margin 400 pt and the bottom margin 441.89 pt meet or cross"}},
      {"1e39 mm",
       R"({"pageWidthMm": 1e39})",
       10,
       12,
       kPageSetupUnusable,
       {"the page width inf pt is not a size a PDF page can have (3 pt to 14400 pt); the default "
        "page size is used"}},
      {"page too long",
       R"({"pageHeightPt": 14401})",
       10,
       12,
       kPageSetupUnusable,
       {"the page height 14401 pt is not a size a PDF page can have"}},
      {"margin beyond any page",
       R"({"marginTopPt": -1e30})",
       10,
       12,
       kPageSetupUnusable,
       {"the top margin -1e+30 pt lies beyond what a PDF page can hold; the default margins are "
        "used"}},
      {"font size 1e38",
       "{}",
       1e38f,
       12,
       kTextSizeUnusable,
       {"the font size 1e+38 pt of paragraph style 'body' lies beyond what a PDF page can hold; "
        "11 pt is used in its place"}},
      {"font size -1e38",
       "{}",
       -1e38f,
       12,
       kTextSizeUnusable,
       {"the font size -1e+38 pt of paragraph style 'body' lies beyond what a PDF page can hold; "
        "11 pt is used in its place"}},
      {"line height past the text area",
       "{}",
       10,
       800,
       kTextSizeUnusable,
       {"the line height 800 pt of paragraph style 'body' leaves no room for a line in a text area "
        "714.33 pt high"}},
  };
  add_section({flow("main", core::FlowType::Main, 3)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps one case's settings and sizes from leaking into the next.
    core::DocumentRoot doc = document_;
    doc.metadata.document_settings = nlohmann::json::parse(c.settings);
    doc.paragraph_styles[0].font_size_pt = c.font_size;
    doc.paragraph_styles[0].line_height_pt = c.line_height;
    // As the session runs it: the engine takes the document's page setup.
    const auto engine = new_typeset_engine(read_page_setup(doc));
    const auto pages = typeset_document(*engine, doc);
    ASSERT_FALSE(pages.empty());
    const auto& diagnostics = pages[0].diagnostics;
    // More diagnostics may follow, but the expected ones must come first and in this order: for
    // the 10.01 mm page, the crossing margins are reported before the fallback to the default page
    // size.
    ASSERT_GE(diagnostics.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(diagnostics[i].code, c.code);
      EXPECT_EQ(diagnostics[i].severity, DiagnosticSeverity::Error);
      EXPECT_EQ(diagnostics[i].page_index, 0u);
      EXPECT_TRUE(diagnostics[i].message.starts_with("Page 1: "));
      EXPECT_NE(diagnostics[i].message.find(c.messages[i]), std::string::npos)
          << diagnostics[i].message;
    }
    EXPECT_EQ(pages[0].dimensions.width, c.page_width);
    std::size_t lines = 0;
    for (const auto& page : pages)
      for (const auto& frame : page.frames) lines += frame.lines.size();
    // The flow has three paragraphs, so fewer than three lines would mean that text was dropped
    // along with the bad value.
    EXPECT_GE(lines, 3u);
  }
  // Overrides past any page are not applied: one diagnostic for all of them.
  core::DocumentRoot doc = document_;
  auto& paragraphs = doc.sections[0].flows[0].paragraphs;
  core::StylePatch patch;
  // Infinity in the patches and a huge but finite size in the spans cover both kinds of unusable
  // number.
  patch.font_size_pt = INFINITY;
  core::TextSpan span{0, 1, {}};
  span.format.font_size_pt = 3e38f;
  for (auto& p : paragraphs) {
    p.style_patches.push_back(patch);
    p.spans.push_back(span);
  }
  const auto pages = typeset_document(*engine_, doc);
  ASSERT_FALSE(pages.empty());
  // Filtered by code, so that unrelated diagnostics of the page do not disturb the exact
  // comparison. Three paragraphs with two bad overrides each make six faulty values but only two
  // messages, spans before patches, each naming the first paragraph "and 2 more".
  std::vector<std::string> messages;
  for (const auto& d : pages[0].diagnostics)
    if (d.code == kTextSizeUnusable) messages.push_back(d.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Page 1: the font size 3e+38 pt of a span of paragraph "
                          "0000000000003G000000000001 and 2 more lies beyond what a PDF page can "
                          "hold; it is not applied",
                          "Page 1: the font size inf pt of a style patch of paragraph "
                          "0000000000003G000000000001 and 2 more lies beyond what a PDF page can "
                          "hold; it is not applied"}));
  // A document whose settings are all usable gets no such diagnostic.
  const auto usable = typeset_document(*engine_, document_);
  for (const auto& d : usable[0].diagnostics)
    EXPECT_TRUE(d.code != kPageSetupUnusable && d.code != kTextSizeUnusable) << d.message;
}

}  // namespace
}  // namespace vmr::typeset
