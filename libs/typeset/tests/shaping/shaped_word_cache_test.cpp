#include "shaping/shaped_word_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../../../bench/running_text_generator.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/pages/page_area.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

std::vector<std::vector<LineLayout>> lay_out_book(const core::DocumentRoot& book) {
  const PageSetup setup = read_page_setup(book);
  const TypesetEngine engine(setup, build_font_store());
  std::vector<ParagraphWorkItem> items;
  const core::Flow& flow = book.sections[0].flows[0];
  for (std::size_t i = 0; i < flow.paragraphs.size(); ++i) {
    items.push_back({&flow.paragraphs[i], 0, i, page_content_area(setup, false).width, flow.id});
  }
  return layout_paragraphs_cached(engine, book, items);
}

// Enough words that the memo fills and turns over its generations more than
// once while the book is set.
TEST(ShapedWordCache, GeneratedBookSetsTheSameWithAndWithoutIt) {
  const core::DocumentRoot book = bench::generate_running_text_book(140);
  set_shaped_word_cache_enabled(false);
  const auto uncached = lay_out_book(book);
  set_shaped_word_cache_enabled(true);
  const auto first = lay_out_book(book);
  const auto second = lay_out_book(book);  // now mostly served from the memo
  ASSERT_EQ(uncached.size(), 140u);
  EXPECT_EQ(first, uncached);
  EXPECT_EQ(second, uncached);
}

// Words enough to fill both generations, then met again from the first: each
// of them is found in the generation that the next turn drops, and must come
// back with its own glyphs.
TEST(ShapedWordCache, RunsSurviveTheTurnsOfItsGenerations) {
  const FontStore store = build_font_store();
  const FontChain chain = font_chain_for_family(store, kDefaultFamily);
  const std::string_view letters[] = {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י",
                                      "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ", "ק", "ר"};
  std::vector<std::string> words;
  for (std::size_t i = 0; words.size() < kShapedWordCacheEntries + 64; ++i) {
    std::string word;
    for (std::size_t n = i; word.empty() || n > 0; n /= 20) word += letters[n % 20];
    words.push_back(word);
  }
  set_shaped_word_cache_enabled(true);
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& word : words) {
      const ShapedRun cached = shape_or_estimate_run_cached(chain, word, 11, true, {});
      const ShapedRun direct = shape_or_estimate_run(chain, word, 11, true, {});
      ASSERT_EQ(cached.glyphs, direct.glyphs) << word << " pass " << pass;
      ASSERT_EQ(cached.width, direct.width) << word;
      ASSERT_EQ(cached.face_used, direct.face_used) << word;
    }
  }
}

TEST(ShapedWordCache, KeysTellSizesDirectionsAndFeaturesApart) {
  const FontStore store = build_font_store();
  const FontChain chain = font_chain_for_family(store, kDefaultFamily);
  const std::vector<FeatureRequest> none;
  const std::vector<FeatureRequest> ss01{{0x73733031, 1, 0, 0xFFFFFFFF}};
  struct Case {
    float size;
    bool rtl;
    const std::vector<FeatureRequest>* features;
  };
  const Case cases[] = {
      {11, true, &none}, {12, true, &none}, {11, false, &none}, {11, true, &ss01}};
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is answered from the memo
    for (const Case& c : cases) {
      const ShapedRun cached =
          shape_or_estimate_run_cached(chain, "שָׁלוֹם", c.size, c.rtl, *c.features);
      const ShapedRun direct = shape_or_estimate_run(chain, "שָׁלוֹם", c.size, c.rtl, *c.features);
      EXPECT_EQ(cached.glyphs, direct.glyphs);
      EXPECT_EQ(cached.width, direct.width);
      EXPECT_EQ(cached.rtl, c.rtl);
      EXPECT_EQ(cached.font_size, c.size);
    }
  }
}

}  // namespace
}  // namespace vmr::typeset
