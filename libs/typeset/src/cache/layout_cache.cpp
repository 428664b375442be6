#include "vmr/typeset/cache/layout_cache.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <map>
#include <utility>

#include "cache/paragraph_fingerprint.hpp"
#include "vmr/core/grep_rules.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {
namespace {

bool has_grep_rules(const core::DocumentRoot& document) {
  return !document.grep_rules.empty() || !document.character_styles.empty();
}

struct Miss {
  std::size_t index;  // into the items
  ParagraphCacheKey key;
  std::optional<std::vector<core::TextSpan>> spans;  // the GREP spans, when they differ
};

// Lays the paragraph out with `spans` in place of its own spans when given.
std::vector<LineLayout> lay_out(const TypesetEngine& engine, const PreparedParagraph& prepared,
                                float width_pt, std::optional<std::vector<core::TextSpan>> spans,
                                std::map<std::string, FontChain, std::less<>>& chains) {
  std::optional<core::ParagraphNode> copy;
  if (spans) {
    copy = *prepared.paragraph;
    copy->spans = std::move(*spans);
  }
  const core::ParagraphNode& paragraph = copy ? *copy : *prepared.paragraph;
  const core::ParagraphStyle& style = prepared.style;
  const std::string& family = prepared.face;
  const float size = prepared.font_size_pt;
  const float line_height = prepared.line_height_pt;
  const LineShape shape = uniform_line_shape(width_pt);
  const TypographySettings& typography = engine.page_setup().typography;
  if (style.drop_cap && style.drop_cap->enabled) {
    return layout_styled_paragraph(engine.font_store(), &typography, paragraph, &style, family,
                                   shape, size, line_height);
  }
  auto chain = chains.find(family);
  if (chain == chains.end())
    chain = chains.emplace(family, font_chain_for_family(engine.font_store(), family)).first;
  return layout_paragraph(chain->second, paragraph, &style, shape, size, line_height, &typography);
}

}  // namespace

std::optional<std::vector<core::TextSpan>> grep_spans(const core::GrepRuleSet& rules,
                                                      core::GrepMatchers& matchers,
                                                      const core::ParagraphNode& paragraph,
                                                      std::string_view flow_id) {
  std::vector<core::TextSpan> spans = core::apply_grep_rules(rules, matchers, paragraph.text,
                                                             paragraph.spans, std::string(flow_id));
  if (spans == paragraph.spans) return std::nullopt;
  return spans;
}

ParagraphCacheKey paragraph_cache_key(const TypesetEngine& engine,
                                      const PreparedParagraph& prepared, float width_pt,
                                      const core::ParagraphStyle& body,
                                      const std::vector<core::TextSpan>* spans) {
  const core::ParagraphNode& paragraph = *prepared.paragraph;
  const core::ParagraphStyle* style = prepared.named_style;
  ParagraphCacheKey key;
  key.paragraph_id = paragraph.id;
  key.content_hash = paragraph_fingerprint(paragraph, spans ? *spans : paragraph.spans);
  key.style_hash = style_fingerprint(style ? *style : body, engine.page_setup().typography);
  key.width_key = width_key(width_pt);
  return key;
}

std::vector<std::vector<LineLayout>> layout_paragraphs_cached(
    const TypesetEngine& engine, const core::DocumentRoot& document,
    std::span<const ParagraphWorkItem> items) {
  std::vector<std::vector<LineLayout>> results(items.size());
  if (items.empty()) return results;
  const core::ParagraphStyle body = core::default_body_style();
  // The rules are compiled once for the call; each piece matches with its
  // own matchers. The spans they give a missed paragraph are kept for its
  // layout, so that the rules run once per paragraph.
  std::optional<core::GrepRuleSet> rules;
  if (has_grep_rules(document)) rules.emplace(document.grep_rules, document.character_styles);
  // Items that come without their record are prepared here, once, in the
  // look-up pass.
  const bool all_prepared = std::ranges::all_of(
      items, [](const ParagraphWorkItem& item) { return item.prepared != nullptr; });
  std::vector<PreparedParagraph> own(all_prepared ? 0 : items.size());
  auto record = [&](std::size_t i) -> const PreparedParagraph& {
    return items[i].prepared ? *items[i].prepared : own[i];
  };

  // The look-up pass under one read lock: keys, look-ups and the copies of
  // the hits' lines, spread over the pool (the lock is held by this thread
  // for all of it, so no entry changes while the workers read).
  std::vector<std::optional<Miss>> missed(items.size());
  {
    const TypesetEngine::CacheReader cache(engine);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, items.size()),
        [&](const tbb::blocked_range<std::size_t>& r) {
          std::optional<core::GrepMatchers> matchers;
          if (rules) matchers.emplace(*rules);
          for (std::size_t i = r.begin(); i != r.end(); ++i) {
            if (!items[i].prepared)
              own[i] = prepare_paragraph(engine.font_store(), document, *items[i].paragraph);
            std::optional<std::vector<core::TextSpan>> spans;
            if (rules) spans = grep_spans(*rules, *matchers, *items[i].paragraph, items[i].flow_id);
            ParagraphCacheKey key = paragraph_cache_key(engine, record(i), items[i].width_pt, body,
                                                        spans ? &*spans : nullptr);
            if (const CachedParagraphLayout* hit = cache.find(key)) {
              results[i] = hit->lines;
            } else {
              missed[i] = Miss{i, key, std::move(spans)};
            }
          }
        });
  }
  std::vector<Miss> misses;
  for (std::optional<Miss>& miss : missed) {
    if (miss) misses.push_back(std::move(*miss));
  }
  if (misses.empty()) return results;

  // Each piece keeps its own face chains, built the first time it meets a
  // family; results land at their own index, whatever order pieces finish in.
  // The copy of each result for the cache is made by its worker too, so that
  // the write lock is held only to move the copies in.
  std::vector<std::vector<LineLayout>> laid_out(misses.size());
  std::vector<std::vector<LineLayout>> for_cache(misses.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, misses.size()),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      std::map<std::string, FontChain, std::less<>> chains;
                      for (std::size_t m = r.begin(); m != r.end(); ++m) {
                        const std::size_t i = misses[m].index;
                        laid_out[m] = lay_out(engine, record(i), items[i].width_pt,
                                              std::move(misses[m].spans), chains);
                        if (engine.keeps_layouts()) for_cache[m] = laid_out[m];
                      }
                    });

  // A caller's run that is stopping (a pipeline cancelled, say) cuts the
  // loop short and leaves some lines empty: nothing of it is stored, or a
  // later run would take those paragraphs from the cache with no lines.
  if (engine.keeps_layouts() && !tbb::is_current_task_group_canceling()) {
    const TypesetEngine::CacheWriter cache(engine);
    for (std::size_t m = 0; m < misses.size(); ++m)
      cache.store(misses[m].key, std::move(for_cache[m]));
  }
  for (std::size_t m = 0; m < misses.size(); ++m) results[misses[m].index] = std::move(laid_out[m]);
  return results;
}

}  // namespace vmr::typeset
