/*
 * Runs layout_paragraphs_cached over a small document of three paragraphs and judges the cache by
 * the hits and misses each run adds. The usual path is a first run that fills the engine's cache,
 * an edit of the document, and a second run whose counts tell which paragraphs the edit gave a new
 * key. Other tests compare the cached lines with lines laid out directly, or look at the stored
 * entries by paragraph id. The rest cover shared glyph buffers, a lock whose holder threw, and
 * several threads on one engine. The fingerprint functions behind the key are tested at the end
 * without an engine.
 */
#include "vmr/typeset/cache/layout_cache.hpp"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cache/paragraph_fingerprint.hpp"
#include "paragraph_fixture.hpp"
#include "vmr/core/grep_rules.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {
namespace {

// Points. direct_layout uses this width too, so lines meant to be compared with its answer must
// come from a run at the default width.
constexpr float kWidth = 300.0f;

// The expected counts are written for exactly three texts: the hits and misses of a full run add
// up to 3. Another text here would change nearly all of them.
const char* const kTexts[] = {
    "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ וְהָאָרֶץ הָיְתָה תֹהוּ וָבֹהוּ וְחֹשֶׁךְ עַל פְּנֵי תְהוֹם",
    "מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי וּמְסָרָהּ לִיהוֹשֻׁעַ וִיהוֹשֻׁעַ לִזְקֵנִים וּזְקֵנִים לִנְבִיאִים",
    "אִם אֵין אֲנִי לִי מִי לִי וּכְשֶׁאֲנִי לְעַצְמִי מָה אֲנִי וְאִם לֹא עַכְשָׁיו אֵימָתָי",
};

// The 12 on 16 points set here are repeated as plain numbers where tests lay a paragraph out
// directly or check an entry's height, so they have to change together.
core::ParagraphStyle body_style() {
  core::ParagraphStyle style = core::default_body_style();
  style.id = "body";
  style.name = "Body";
  style.font_size_pt = 12;
  style.line_height_pt = 16;
  return style;
}

core::DocumentRoot small_document() {
  core::DocumentRoot document;
  document.paragraph_styles = {body_style()};
  core::SectionNode section;
  core::Flow flow{"main", core::FlowType::Main, {}, std::nullopt, std::nullopt};
  std::uint64_t id = 1;
  for (const char* text : kTexts) {
    core::ParagraphNode p = testing::paragraph(text);
    // The ids differ only in their second half, 1 to 3. They must be distinct, since the engine
    // keeps one entry for an id and a repeated one would replace the other's.
    p.id = core::Ulid{7, id++};
    p.style_id = "body";
    flow.paragraphs.push_back(std::move(p));
  }
  section.flows.push_back(std::move(flow));
  document.sections.push_back(std::move(section));
  return document;
}

// The items point into the document's paragraph vector. The document must outlive them, and no
// paragraph may be added or removed while they are in use; run therefore builds a new list each
// time.
std::vector<ParagraphWorkItem> items_of(const core::DocumentRoot& document, float width = kWidth) {
  std::vector<ParagraphWorkItem> items;
  const core::Flow& flow = document.sections[0].flows[0];
  for (std::size_t i = 0; i < flow.paragraphs.size(); ++i) {
    items.push_back(ParagraphWorkItem{&flow.paragraphs[i], 0, i, width, flow.id});
  }
  return items;
}

// What a single run added, unlike CacheCounts, which the engine sums up over its runs.
struct Counts {
  std::uint64_t hits, misses;
  friend bool operator==(const Counts&, const Counts&) = default;
};

// An edit of a document laid out before, with the counts of the run after it.
struct Edit {
  const char* name;
  // A plain function pointer, so the lambdas in the tables cannot capture anything; what an edit
  // needs has to be reached through the document.
  void (*apply)(core::DocumentRoot&);
  Counts expected;
};

// GoogleTest builds a new fixture for each test, so every test starts with an engine of its own,
// an empty cache and counts at zero.
class LayoutCache : public ::testing::Test {
 protected:
  TypesetEngine engine{PageSetup{}, testing::font_store()};

  // Lays the document out and answers the counts this run added.
  Counts run(const core::DocumentRoot& document, float width = kWidth,
             std::vector<std::vector<LineLayout>>* out = nullptr) {
    // The counts are read before and after and subtracted, so earlier runs in the same test do not
    // show in the answer.
    const CacheCounts before = engine.cache_counts();
    auto lines = layout_paragraphs_cached(engine, document, items_of(document, width));
    if (out) *out = std::move(lines);
    const CacheCounts after = engine.cache_counts();
    return Counts{after.hits - before.hits, after.misses - before.misses};
  }

  core::ParagraphNode& first(core::DocumentRoot& document) {
    return document.sections[0].flows[0].paragraphs[0];
  }

  // Each edit on a fresh cache, after a run over the unedited document.
  void expect_counts_after(std::span<const Edit> edits, core::DocumentRoot (*make)()) {
    // make builds the document anew for each edit, so the edits do not pile up and each row of a
    // table can be read, moved or removed by itself.
    for (const Edit& edit : edits) {
      clear_layout_cache(engine);
      core::DocumentRoot document = make();
      run(document);
      edit.apply(document);
      EXPECT_EQ(run(document), edit.expected) << edit.name;
    }
  }
};

TEST_F(LayoutCache, SecondRunIsAllHitsWithTheSameLines) {
  const core::DocumentRoot document = small_document();
  std::vector<std::vector<LineLayout>> cold, warm;
  EXPECT_EQ(run(document, kWidth, &cold), (Counts{0, 3}));
  EXPECT_EQ(run(document, kWidth, &warm), (Counts{3, 0}));
  ASSERT_EQ(cold.size(), 3u);
  EXPECT_FALSE(cold[0].empty());
  EXPECT_EQ(cold, warm);
  EXPECT_EQ(engine.cached_paragraphs(), 3u);
  const CachedParagraphLayout* entry =
      engine.cached_layout(document.sections[0].flows[0].paragraphs[0].id);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->line_count, entry->lines.size());
  // 16 is the line height of body_style, and without a drop cap each line of the paragraph adds
  // that much.
  EXPECT_FLOAT_EQ(entry->total_height, 16.0f * static_cast<float>(entry->lines.size()));
}

// A one-shot engine sets the same lines, keeps none of them, and sets them
// again the same after the threads' memos were given back.
TEST_F(LayoutCache, AOneShotEngineKeepsNoEntryAndLaysOutTheSameLines) {
  const core::DocumentRoot document = small_document();
  std::vector<std::vector<LineLayout>> kept;
  run(document, kWidth, &kept);
  TypesetEngine one_shot{PageSetup{}, testing::font_store()};
  one_shot.set_keeps_layouts(false);
  const auto first = layout_paragraphs_cached(one_shot, document, items_of(document));
  release_layout_memory();
  const auto second = layout_paragraphs_cached(one_shot, document, items_of(document));
  EXPECT_EQ(first, kept);
  EXPECT_EQ(second, kept);
  EXPECT_EQ(one_shot.cached_paragraphs(), 0u);
  // Three paragraphs in each of two calls: nothing was kept from the first, so the second misses
  // three times again.
  EXPECT_EQ(one_shot.cache_counts().misses, 6u);
}

// Lines handed out share their buffers with the cache entry until someone writes to them; the
// writer then gets a buffer of its own. The test holds a pointer into the engine, so it makes no
// further run while it uses the entry.
TEST_F(LayoutCache, HandedOutLinesShareTheEntryAndChangingThemLeavesItAlone) {
  const core::DocumentRoot document = small_document();
  std::vector<std::vector<LineLayout>> cold, warm;
  run(document, kWidth, &cold);
  run(document, kWidth, &warm);
  const CachedParagraphLayout* cached =
      engine.cached_layout(document.sections[0].flows[0].paragraphs[0].id);
  ASSERT_NE(cached, nullptr);
  const CachedParagraphLayout& entry = *cached;
  ASSERT_FALSE(entry.lines.empty());
  for (const auto* lines : {&cold[0], &warm[0]}) {
    EXPECT_TRUE((*lines)[0].glyphs.shares_buffer_with(entry.lines[0].glyphs));
    EXPECT_TRUE((*lines)[0].visual_runs.shares_buffer_with(entry.lines[0].visual_runs));
  }
  const std::vector<LineLayout> kept = entry.lines;
  // Both writes go to the line from the second run only. transform changes glyphs and the
  // non-const index changes a visual run, so both buffers are put to the test.
  warm[0][0].glyphs.transform([](PositionedGlyph& glyph) { glyph.x += 5; });
  warm[0][0].visual_runs[0].text = "changed";
  EXPECT_FALSE(warm[0][0].glyphs.shares_buffer_with(entry.lines[0].glyphs));
  EXPECT_EQ(entry.lines, kept);
  EXPECT_EQ(cold[0], kept) << "a line handed out on the first run is not touched either";
  // If `kept` shares the entry's buffer, a write that reached that buffer would alter both and
  // they would still compare equal. The difference of 5 shows that `kept` did not move along.
  EXPECT_FLOAT_EQ(warm[0][0].glyphs[0].x, kept[0].glyphs[0].x + 5);
}

TEST_F(LayoutCache, WhatMissesAndWhatStaysAHit) {
  // Expected counts are hits first, then misses. An edit that bears on one paragraph's lines gives
  // {2, 1}; one in the style all three name gives {0, 3}. The order key, the number label, the
  // space after and keep with next leave the lines as they are, so they stay out of the key and
  // give {3, 0}.
  const Edit edits[] = {
      {"one character of one paragraph",
       [](core::DocumentRoot& d) { d.sections[0].flows[0].paragraphs[1].text += "א"; },
       {2, 1}},
      {"the order key",
       [](core::DocumentRoot& d) {
         d.sections[0].flows[0].paragraphs[0].index = core::OrderKey{"b7"};
       },
       {3, 0}},
      {"the number label",
       [](core::DocumentRoot& d) { d.sections[0].flows[0].paragraphs[0].number_label = "א"; },
       {3, 0}},
      {"a feature on a span",
       [](core::DocumentRoot& d) {
         core::TextSpan span{0, 4, {}};
         span.format.opentype_features = core::FeatureSettings{{"ss01", 1}};
         d.sections[0].flows[0].paragraphs[2].spans = {span};
       },
       {2, 1}},
      {"a feature on a style patch",
       [](core::DocumentRoot& d) {
         core::StylePatch patch;
         patch.opentype_features = core::FeatureSettings{{"salt", 1}};
         d.sections[0].flows[0].paragraphs[0].style_patches = {patch};
       },
       {2, 1}},
      {"a feature on the named style",
       [](core::DocumentRoot& d) {
         // No paragraph is touched here, yet all three miss: the key takes in the resolved style,
         // not just its id.
         d.paragraph_styles[0].opentype_features = core::FeatureSettings{{"ss02", 1}};
       },
       {0, 3}},
      {"the style's size",
       [](core::DocumentRoot& d) { d.paragraph_styles[0].font_size_pt = 13; },
       {0, 3}},
      {"the style's space after",
       [](core::DocumentRoot& d) { d.paragraph_styles[0].space_after_pt = 9; },
       {3, 0}},
      {"the style's keep with next",
       [](core::DocumentRoot& d) { d.paragraph_styles[0].keep_with_next = true; },
       {3, 0}},
  };
  expect_counts_after(edits, small_document);
}

// A rule that colours one word of the first paragraph, and a character
// style named by a span of the third.
core::DocumentRoot document_with_grep_rules() {
  core::DocumentRoot document = small_document();
  core::GrepRule rule;
  rule.id = "name";
  rule.name = "Name";
  // The word stands in the first text only. That is why an edit of this rule costs one miss and
  // leaves the other two paragraphs as hits.
  rule.pattern = "אֱלֹהִים";
  rule.format.color = core::Rgb{1, 0, 0};
  document.grep_rules = {rule};
  core::CharacterStyle bold;
  bold.id = "bold";
  bold.name = "Bold";
  bold.bold = true;
  document.character_styles = {bold};
  core::TextSpan span{0, 3, {}};
  span.format.character_style_id = "bold";
  document.sections[0].flows[0].paragraphs[2].spans = {span};
  return document;
}

// The paragraph laid out directly with `spans` as its spans.
std::vector<LineLayout> direct_layout(const TypesetEngine& engine,
                                      const core::DocumentRoot& document,
                                      core::ParagraphNode paragraph,
                                      std::vector<core::TextSpan> spans) {
  // The paragraph came in by value, so replacing its spans leaves the caller's document alone.
  // These spans are all the formatting below paragraph level that the layout sees; grep rules are
  // not applied here.
  paragraph.spans = std::move(spans);
  const core::ParagraphStyle style =
      core::resolve_paragraph_style(paragraph, document.paragraph_styles);
  const std::string face =
      resolve_face_for_weight(engine.font_store(), style.font_family, style.font_weight);
  // Width, size and line height have to equal what the cached run uses for body_style, or the
  // lines differ for reasons that have nothing to do with the spans.
  return layout_paragraph(font_chain_for_family(engine.font_store(), face), paragraph, &style,
                          uniform_line_shape(kWidth), 12, 16, &engine.page_setup().typography);
}

TEST_F(LayoutCache, GrepRulesAndCharacterStylesFormatTheLines) {
  struct Case {
    const char* name;
    void (*apply)(core::GrepRule&);
    bool formats;  // the first paragraph gets the rule's colour
  };
  // The rule applies with no flow named, with this flow's id or with "all". Another flow, a
  // disabled rule and a broken pattern each leave the paragraph unformatted, and the run still
  // lays it out without failing.
  const Case cases[] = {
      {"a rule of every flow", [](core::GrepRule&) {}, true},
      {"a rule of this flow", [](core::GrepRule& r) { r.scope_flow_id = "main"; }, true},
      {"a rule of \"all\"", [](core::GrepRule& r) { r.scope_flow_id = "all"; }, true},
      {"a rule of another flow", [](core::GrepRule& r) { r.scope_flow_id = "rashi"; }, false},
      {"a disabled rule", [](core::GrepRule& r) { r.enabled = false; }, false},
      {"a pattern that does not compile", [](core::GrepRule& r) { r.pattern = "(("; }, false},
  };
  for (const Case& c : cases) {
    clear_layout_cache(engine);
    core::DocumentRoot document = document_with_grep_rules();
    c.apply(document.grep_rules[0]);
    std::vector<std::vector<LineLayout>> lines;
    run(document, kWidth, &lines);
    const auto& paragraphs = document.sections[0].flows[0].paragraphs;

    // Starts from no spans, so what comes back is the rule's work alone and is empty exactly when
    // the rule does not apply.
    const std::vector<core::TextSpan> grep =
        core::apply_grep_rules(paragraphs[0].text, {}, document.grep_rules,
                               document.character_styles, std::string("main"));
    EXPECT_EQ(grep.empty(), !c.formats) << c.name;
    EXPECT_EQ(lines[0], direct_layout(engine, document, paragraphs[0], grep)) << c.name;
    // Only the first line is searched, so the coloured word, the third of the text, has to fit on
    // it.
    const auto red = std::find(lines[0].front().colors.begin(), lines[0].front().colors.end(),
                               core::Color{core::Rgb{1, 0, 0}});
    EXPECT_EQ(red != lines[0].front().colors.end(), c.formats) << c.name;
    EXPECT_EQ(lines[1], direct_layout(engine, document, paragraphs[1], {})) << c.name;

    // The span's character style is resolved: its first letters are bold.
    core::TextSpan bold{0, 3, {}};
    // layout_paragraph is not given the document's character styles, so the expected span carries
    // the resolved weight itself: `bold = true` in the style becomes 700. The style id stays on
    // the span beside it.
    bold.format.character_style_id = "bold";
    bold.format.font_weight = 700;
    EXPECT_EQ(lines[2], direct_layout(engine, document, paragraphs[2], {bold})) << c.name;
    EXPECT_EQ(lines[2].front().visual_runs.front().font_weight, 700) << c.name;
  }
}

TEST_F(LayoutCache, GrepSpansEnterTheKey) {
  const core::DocumentRoot document = document_with_grep_rules();
  run(document);
  EXPECT_EQ(run(document), (Counts{3, 0}));
  // The key holds the spans that come out of the rules, not the rules themselves. A new colour
  // changes the first paragraph's spans and moving the rule to another flow removes them, one miss
  // each, while an added rule without a match changes nothing. In the same way a character style
  // counts only where a span names it, as the third paragraph's does.
  const Edit edits[] = {
      {"the rule's colour",
       [](core::DocumentRoot& d) {
         d.grep_rules[0].format.color = core::Rgb{0, 0, 1};
       },
       {2, 1}},
      {"the rule's flow",
       [](core::DocumentRoot& d) { d.grep_rules[0].scope_flow_id = "rashi"; },
       {2, 1}},
      {"a rule that matches nothing",
       [](core::DocumentRoot& d) {
         // Adding an element of the vector to itself is allowed by the standard library even when
         // the vector has to grow.
         d.grep_rules.push_back(d.grep_rules[0]);
         d.grep_rules.back().pattern = "xyz";
       },
       {3, 0}},
      {"the character style",
       [](core::DocumentRoot& d) { d.character_styles[0].italic = true; },
       {2, 1}},
      {"a character style no span names",
       [](core::DocumentRoot& d) {
         d.character_styles.push_back(d.character_styles[0]);
         // The copy needs its own id; otherwise two styles would answer to the name the third
         // paragraph's span uses.
         d.character_styles.back().id = "other";
       },
       {3, 0}},
  };
  expect_counts_after(edits, document_with_grep_rules);
}

TEST_F(LayoutCache, TypographySettingsOfTheSetupEnterTheKey) {
  const core::DocumentRoot document = small_document();
  PageSetup featured;
  featured.typography.opentype_features.push_back({"ss03", 1});
  const TypesetEngine other{featured, testing::font_store()};
  const core::ParagraphStyle body = core::default_body_style();
  const ParagraphWorkItem item = items_of(document)[0];
  // Prepared once and then keyed against two engines with the same fonts, so a difference between
  // the keys can come only from the page setup.
  const PreparedParagraph prepared =
      prepare_paragraph(testing::font_store(), document, *item.paragraph);
  const ParagraphCacheKey plain =
      paragraph_cache_key(engine, prepared, item.width_pt, body, nullptr);
  const ParagraphCacheKey with_feature =
      paragraph_cache_key(other, prepared, item.width_pt, body, nullptr);
  // The setup's features go into the style half of the key; the content half depends on the
  // paragraph and stays equal.
  EXPECT_NE(plain.style_hash, with_feature.style_hash);
  EXPECT_EQ(plain.content_hash, with_feature.content_hash);
}

TEST_F(LayoutCache, WidthsBelowAThousandthOfAPointShareAKey) {
  // The key is the width in thousandths of a point, rounded to the nearest whole: 300.0004 gives
  // 300000.4 and so 300000, 300.0006 gives 300000.6 and so 300001.
  EXPECT_EQ(width_key(300.0f), 300000);
  EXPECT_EQ(width_key(300.0004f), 300000);
  EXPECT_EQ(width_key(300.0006f), 300001);
  EXPECT_EQ(width_key(-2.5e-4f), -0);
  EXPECT_EQ(width_key(std::nanf("")), 0);
  EXPECT_EQ(width_key(1e30f), -1);  // saturated to the largest 64-bit value, low 32 bits kept
  EXPECT_EQ(width_key(-1e30f), 0);  // the smallest 64-bit value has no low bits set

  const core::DocumentRoot document = small_document();
  run(document, 300.0f);
  EXPECT_EQ(run(document, 300.0004f), (Counts{3, 0}));
  // Less than a thousandth from the first width, but across the rounding border, so every
  // paragraph misses.
  EXPECT_EQ(run(document, 300.0006f), (Counts{0, 3}));
}

TEST_F(LayoutCache, EmptyListChangesNothing) {
  const core::DocumentRoot document = small_document();
  EXPECT_TRUE(layout_paragraphs_cached(engine, document, {}).empty());
  EXPECT_EQ(engine.cache_counts(), CacheCounts{});
}

TEST_F(LayoutCache, SameIdTwiceInOneCallEachGetsItsOwnLinesLastInsertedKept) {
  core::DocumentRoot document = small_document();
  auto& paragraphs = document.sections[0].flows[0].paragraphs;
  // Two different texts now go by one id within a single call, so they compete for one entry.
  paragraphs[1].id = paragraphs[0].id;
  std::vector<std::vector<LineLayout>> lines;
  run(document, kWidth, &lines);
  // Ten bytes are five whole characters here, since Hebrew letters and points take two bytes each
  // in UTF-8. The texts already differ within them.
  EXPECT_EQ(lines[0].front().text.substr(0, 10), std::string(kTexts[0]).substr(0, 10));
  EXPECT_EQ(lines[1].front().text.substr(0, 10), std::string(kTexts[1]).substr(0, 10));
  ASSERT_NE(engine.cached_layout(paragraphs[0].id), nullptr);
  // Both items were laid out, but the entry left under the shared id carries the hash of the
  // second paragraph, the later one in the list.
  EXPECT_EQ(engine.cached_layout(paragraphs[0].id)->key.content_hash,
            paragraph_fingerprint(paragraphs[1]));
}

TEST_F(LayoutCache, NoUsableWidthIsCachedWithoutLines) {
  const core::DocumentRoot document = small_document();
  std::vector<std::vector<LineLayout>> lines;
  // A negative width leaves no room for a line. The empty result is stored like any other, which
  // the three hits of the next run show.
  run(document, -5.0f, &lines);
  for (const auto& paragraph : lines) EXPECT_TRUE(paragraph.empty());
  EXPECT_EQ(run(document, -5.0f), (Counts{3, 0}));
}

TEST_F(LayoutCache, FaceAndSizesOfParagraphsWithoutANamedStyle) {
  core::DocumentRoot document = small_document();
  auto& paragraphs = document.sections[0].flows[0].paragraphs;
  paragraphs[0].style_id = "nowhere";  // no style, no patch: the default face at 11 on 14.5
  paragraphs[1].style_id = "nowhere";
  core::StylePatch larger;
  larger.font_size_pt = 20;
  larger.line_height_pt = 24;
  paragraphs[1].style_patches = {larger};  // a patch: the resolved style decides
  std::vector<std::vector<LineLayout>> lines;
  run(document, kWidth, &lines);
  EXPECT_EQ(lines[0].front().height, 14.5f);
  EXPECT_EQ(lines[0].front().glyphs.front().height, 11.0f);
  EXPECT_EQ(lines[0].front().fonts.front(), "Frank Ruhl Libre");
  EXPECT_EQ(lines[1].front().height, 24.0f);
  EXPECT_EQ(lines[1].front().glyphs.front().height, 20.0f);
  // The control: this paragraph still names "body" and keeps its 12 points beside the two that do
  // not.
  EXPECT_EQ(lines[2].front().glyphs.front().height, 12.0f);
}

TEST_F(LayoutCache, OnlyAnEnabledDropCapTakesTheStyledLayout) {
  // The cache is not cleared between the passes, and ids and texts are the same in both. The
  // second pass therefore also shows that the enabled flag enters the key: a hit on the first
  // pass's entry would bring back lines with a drop cap.
  for (const bool enabled : {true, false}) {
    core::DocumentRoot document = small_document();
    core::DropCapConfig drop_cap;
    drop_cap.enabled = enabled;
    document.paragraph_styles[0].drop_cap = drop_cap;
    std::vector<std::vector<LineLayout>> lines;
    run(document, kWidth, &lines);
    const core::ParagraphNode& p = first(document);
    const core::ParagraphStyle style = core::resolve_paragraph_style(p, document.paragraph_styles);
    const std::string face =
        resolve_face_for_weight(engine.font_store(), style.font_family, style.font_weight);
    const auto expected =
        enabled
            ? layout_styled_paragraph(engine.font_store(), &engine.page_setup().typography, p,
                                      &style, face, uniform_line_shape(kWidth), 12, 16)
            : layout_paragraph(font_chain_for_family(engine.font_store(), face), p, &style,
                               uniform_line_shape(kWidth), 12, 16, &engine.page_setup().typography);
    EXPECT_EQ(lines[0], expected) << enabled;
    EXPECT_EQ(lines[0].front().is_drop_cap, enabled);
  }
}

TEST_F(LayoutCache, PoisonedLockIsReadAndWrittenAllTheSame) {
  try {
    // The exception leaves the block while the writer still holds the lock, and that marks the
    // lock as poisoned. The engine has to go on reading, storing and clearing entries after it.
    const TypesetEngine::CacheWriter cache(engine);
    throw std::runtime_error("holder fails");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(engine.cache_poisoned());
  const core::DocumentRoot document = small_document();
  EXPECT_EQ(run(document), (Counts{0, 3}));
  EXPECT_EQ(run(document), (Counts{3, 0}));
  PageSetup narrower;
  narrower.page_width_pt = 500;
  // Changing the page setup empties the cache, here through the poisoned lock.
  set_page_setup(engine, narrower);
  EXPECT_EQ(engine.cached_paragraphs(), 0u);
}

TEST_F(LayoutCache, RunsAtTheSameTimeOnOneEngineStaySound) {
  const core::DocumentRoot document = small_document();
  core::DocumentRoot edited = small_document();
  // The id stays the same, so the threads with the two documents keep replacing each other's entry
  // for the first paragraph. Each must still get the lines of its own text.
  edited.sections[0].flows[0].paragraphs[0].text += " סוף";
  std::vector<std::vector<LineLayout>> expected, expected_edited;
  {
    // A separate engine gives the expected lines, so the shared one starts empty and its counts
    // cover the threads' runs alone.
    TypesetEngine reference{PageSetup{}, testing::font_store()};
    expected = layout_paragraphs_cached(reference, document, items_of(document));
    expected_edited = layout_paragraphs_cached(reference, edited, items_of(edited));
  }
  // Sized before the threads start: each writes only its own element and the vector never grows
  // under them.
  std::vector<std::vector<std::vector<LineLayout>>> got(6);
  std::vector<std::thread> runs;
  for (std::size_t t = 0; t < got.size(); ++t) {
    // The index is captured by value, because the loop changes it while the threads run.
    runs.emplace_back([&, t] {
      const core::DocumentRoot& d = t % 2 == 0 ? document : edited;
      got[t] = layout_paragraphs_cached(engine, d, items_of(d));
    });
  }
  for (auto& run : runs) run.join();
  for (std::size_t t = 0; t < got.size(); ++t)
    EXPECT_EQ(got[t], t % 2 == 0 ? expected : expected_edited);
  // How many are hits depends on timing, so only the sum is fixed: six runs of three paragraphs
  // make 18.
  EXPECT_EQ(engine.cache_counts().hits + engine.cache_counts().misses, 18u);
  // Both documents use the same three ids, so no more than three entries remain.
  EXPECT_EQ(engine.cached_paragraphs(), 3u);
}

TEST(ParagraphFingerprint, FixedAcrossRunsAndBlindToPlacement) {
  core::ParagraphNode p = testing::paragraph("שלום");
  const std::uint64_t base = paragraph_fingerprint(p);
  p.id = core::Ulid{99, 99};
  p.heading_level = core::HeadingLevel{};
  p.style_patches.push_back(core::StylePatch{});
  p.style_patches.back().space_before_pt = 4;  // a patch of spacing alone adds nothing
  EXPECT_NE(paragraph_fingerprint(p), base);   // but its feature flag does
  p.style_patches.clear();
  // With the patch gone, only the new id and heading level set this paragraph apart from the
  // first, and neither enters the hash.
  EXPECT_EQ(paragraph_fingerprint(p), base);

  const core::ParagraphStyle style = core::default_body_style();
  const TypographySettings typography;
  core::ParagraphStyle moved = style;
  moved.name = "x";
  moved.space_before_pt = 5;
  moved.direction = core::Direction::Ltr;
  moved.widow_control = 4;
  EXPECT_EQ(style_fingerprint(moved, typography), style_fingerprint(style, typography));
  moved.indent_end_pt = 1;
  // The earlier changes were just shown to leave the hash alone, so the end indent by itself makes
  // this difference.
  EXPECT_NE(style_fingerprint(moved, typography), style_fingerprint(style, typography));
}

}  // namespace
}  // namespace vmr::typeset
