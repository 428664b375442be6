/*
 * Checks how a document's settings become a page setup, and how a typeset engine treats its
 * paragraph cache when the setup changes. The first tests push JSON through read_page_setup and
 * compare lengths in points with the defaults or with converted millimetres. The later ones fill
 * an engine's cache through a CacheWriter, change the setup or clear the cache, and read the
 * running total of discarded entries. That total is never reset within a test, so the expected
 * numbers build on the steps before them.
 */
#include "vmr/typeset/records/page_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {
namespace {

// Wraps the settings in an otherwise default document. An empty optional stands for a document
// that has no settings at all, which differs from settings of an unsuitable JSON type.
core::DocumentRoot with_settings(std::optional<nlohmann::json> settings) {
  core::DocumentRoot document;
  document.metadata.document_settings = std::move(settings);
  return document;
}

// The text has to be valid JSON, since nlohmann's parse throws on a syntax error and the test
// would then fail before any setup is read.
PageSetup read(const char* settings_json) {
  return read_page_setup(with_settings(nlohmann::json::parse(settings_json)));
}

TEST(PageSetup, DefaultsWithoutUsableSettings) {
  const PageSetup defaults;
  // No settings, an array, a string and a number: none of them is a JSON object, so there are no
  // keys to look up and the result must equal a default setup.
  for (const std::optional<nlohmann::json>& settings :
       {std::optional<nlohmann::json>{}, std::optional{nlohmann::json::parse("[1, 2]")},
        std::optional{nlohmann::json("A4")}, std::optional{nlohmann::json(210)}}) {
    EXPECT_EQ(read_page_setup(with_settings(settings)), defaults);
  }
  // The default width is the rounded 595.28, while 210 mm converts to 595.27557. The exact
  // comparison keeps the two apart, so a default cannot pass for a converted A4 width.
  EXPECT_EQ(defaults.page_width_pt, 595.28f);
  EXPECT_EQ(defaults.page_height_pt, 841.89f);
  EXPECT_EQ(defaults.margin_top_pt, 70.87f);
  EXPECT_EQ(defaults.margin_bottom_pt, 56.69f);
  EXPECT_EQ(defaults.margin_inside_pt, 85.04f);
  EXPECT_EQ(defaults.margin_outside_pt, 56.69f);
}

TEST(PageSetup, TypographyIsNeverReadFromTheDocument) {
  // Keys that resemble typography fields are present with values that differ from the defaults, so
  // a reader that picked up one of them would change a result below.
  const PageSetup setup =
      read(R"({"opentype_features": [{"tag": "ss01", "value": 1}], "contextual_alternates": false,
                                   "alwaysSs02": true, "always_ss02": true})");
  EXPECT_TRUE(setup.typography.opentype_features.empty());
  EXPECT_TRUE(setup.typography.contextual_alternates);
  EXPECT_TRUE(setup.typography.cantillation_alternates);
  EXPECT_FALSE(setup.typography.always_ss02);
  EXPECT_TRUE(setup.typography.nun_hafukha_alternate);
}

TEST(PageSetup, LengthKeysByPrecedence) {
  struct Case {
    const char* settings;
    // A pointer to member lets one loop check a different length in each row.
    float PageSetup::*field;
    float expected;
  };
  // Millimetres become points by 72 / 25.4, so a 20 mm margin is 56.692913 pt. A page width of
  // exactly 30 pt falls back to the default and 30.5 is taken, so the limit itself is excluded.
  // Margins have no such lower bound: -5 mm is kept as -14.173228 pt.
  const Case cases[] = {
      {R"({"pageWidthMm": 210})", &PageSetup::page_width_pt, 595.27557f},
      {R"({"pageHeightMm": 297})", &PageSetup::page_height_pt, 841.88977f},
      // A millimetre value that fails its threshold decides: the default,
      // and the point key is not tried.
      {R"({"pageWidthMm": 10, "pageWidthPt": 500})", &PageSetup::page_width_pt, 595.28f},
      // A string is not a number: the next key decides.
      {R"({"pageWidthMm": "210", "page_width_mm": 200})", &PageSetup::page_width_pt,
       static_cast<float>(200.0 * 72.0 / 25.4)},
      {R"({"pageWidthPt": 30})", &PageSetup::page_width_pt, 595.28f},
      {R"({"pageWidthPt": 30.5})", &PageSetup::page_width_pt, 30.5f},
      {R"({"page_height_pt": 700})", &PageSetup::page_height_pt, 700.0f},
      {R"({"page_height_pt": -700})", &PageSetup::page_height_pt, 841.89f},
      {R"({"marginTopMm": -5})", &PageSetup::margin_top_pt, -14.173228f},
      {R"({"marginTopMm": 0})", &PageSetup::margin_top_pt, 0.0f},
      {R"({"margin_bottom_pt": 12.25})", &PageSetup::margin_bottom_pt, 12.25f},
      {R"({"marginInnerPt": 40})", &PageSetup::margin_inside_pt, 40.0f},
      // The millimetre alias comes before every point key.
      {R"({"margin_inside_pt": 50, "marginInnerMm": 10})", &PageSetup::margin_inside_pt,
       28.346457f},
      {R"({"marginInsideMm": 20, "marginInnerMm": 10})", &PageSetup::margin_inside_pt, 56.692913f},
      {R"({"marginOuterPt": 33, "margin_outer_pt": 44})", &PageSetup::margin_outside_pt, 33.0f},
      {R"({"MarginOuterPt": 33})", &PageSetup::margin_outside_pt, 56.69f},  // keys match exactly
      {R"({"marginOutsideMm": null, "margin_outer_mm": 15})", &PageSetup::margin_outside_pt,
       42.519684f},
  };
  for (const Case& c : cases) {
    const PageSetup setup = read(c.settings);
    EXPECT_FLOAT_EQ(setup.*c.field, c.expected) << c.settings;
    // EXPECT_FLOAT_EQ lets a few units in the last place pass. This exact check also pins the
    // rounding of the conversion, which matters because setups are compared for equality when
    // deciding whether to keep the cache.
    EXPECT_EQ(setup.*c.field, c.expected) << c.settings;
  }
}

TEST(PageSetup, EqualSetupKeepsTheCacheAnyChangeClearsIt) {
  const auto engine = new_typeset_engine(PageSetup{});
  // Stores three paragraphs with distinct ids. The writer is destroyed when the lambda returns, so
  // it no longer exists when the setup is changed.
  auto fill = [&] {
    const TypesetEngine::CacheWriter cache(*engine);
    for (std::uint64_t id = 1; id <= 3; ++id)
      cache.store(ParagraphCacheKey{core::Ulid{0, id}, 1, 2, 3}, {});
  };
  fill();
  set_page_setup(*engine, PageSetup{});
  EXPECT_EQ(engine->cached_paragraphs(), 3u);
  EXPECT_EQ(engine->cache_counts().discarded, 0u);

  PageSetup nudged;
  // The smallest possible change, one float step upward, must already count as a different setup:
  // there is no tolerance in the comparison.
  nudged.margin_top_pt = std::nextafter(nudged.margin_top_pt, 100.0f);
  set_page_setup(*engine, nudged);
  EXPECT_EQ(engine->cached_paragraphs(), 0u);
  EXPECT_EQ(engine->cache_counts().discarded, 3u);
  EXPECT_EQ(engine->page_setup(), nudged);

  fill();
  PageSetup featured = nudged;
  featured.typography.opentype_features.push_back({"ss05", 1});
  set_page_setup(*engine, featured);
  // Three entries from the first change plus the three refilled ones make six. A change in the
  // typography list alone is enough to clear the cache.
  EXPECT_EQ(engine->cache_counts().discarded, 6u);

  // A NaN length never equals itself, so the setup is installed again.
  fill();
  PageSetup nan = featured;
  nan.page_width_pt = std::nanf("");
  set_page_setup(*engine, nan);
  set_page_setup(*engine, nan);
  // The first NaN setup discards the three refilled entries, 6 + 3 = 9. The second call finds an
  // empty cache and adds nothing to the count.
  EXPECT_EQ(engine->cache_counts().discarded, 9u);
}

TEST(PageSetup, ClearingCountsTheEntriesItRemoves) {
  const auto engine = new_typeset_engine(PageSetup{});
  {
    const TypesetEngine::CacheWriter cache(*engine);
    cache.store(ParagraphCacheKey{core::Ulid{0, 1}, 1, 2, 3}, {});
    cache.store(ParagraphCacheKey{core::Ulid{0, 1}, 9, 2, 3}, {});  // replaces
  }
  clear_layout_cache(*engine);
  clear_layout_cache(*engine);
  // Both stores use the same paragraph id and differ in the next key field, so one entry is left
  // to remove. The second clear meets an empty cache, and the total stays at 1.
  EXPECT_EQ(engine->cache_counts().discarded, 1u);
}

}  // namespace
}  // namespace vmr::typeset
