#include "vmr/typeset/cache/layout_cache.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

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

// A paragraph that names no style of the document and has no patches is set
// in the default face at the default body size.
constexpr float kUnstyledSize = 11.0f;
constexpr float kUnstyledLineHeight = 14.5f;

const core::ParagraphStyle* named_style(const core::DocumentRoot& document, std::string_view id) {
  for (const core::ParagraphStyle& style : document.paragraph_styles) {
    if (style.id == id) return &style;
  }
  return nullptr;
}

bool has_grep_rules(const core::DocumentRoot& document) {
  return !document.grep_rules.empty() || !document.character_styles.empty();
}

struct Miss {
  std::size_t index;  // into the items
  ParagraphCacheKey key;
  std::optional<std::vector<core::TextSpan>> spans;  // the GREP spans, when they differ
};

// Lays the item out with `spans` in place of its own spans when given.
std::vector<LineLayout> lay_out(const TypesetEngine& engine, const core::DocumentRoot& document,
                                const ParagraphWorkItem& item,
                                std::optional<std::vector<core::TextSpan>> spans,
                                std::map<std::string, FontChain, std::less<>>& chains) {
  std::optional<core::ParagraphNode> copy;
  if (spans) {
    copy = *item.paragraph;
    copy->spans = std::move(*spans);
  }
  const core::ParagraphNode& paragraph = copy ? *copy : *item.paragraph;
  const bool styled = named_style(document, item.paragraph->style_id) != nullptr ||
                      !item.paragraph->style_patches.empty();
  const core::ParagraphStyle style =
      core::resolve_paragraph_style(*item.paragraph, document.paragraph_styles);

  std::string family(kDefaultFamily);
  float size = kUnstyledSize;
  float line_height = kUnstyledLineHeight;
  if (styled) {
    family = resolve_face_for_weight(engine.font_store, style.font_family, style.font_weight);
    size = style.font_size_pt;
    line_height = style.line_height_pt;
  }
  const LineShape shape = uniform_line_shape(item.width_pt);
  const TypographySettings& typography = engine.page_setup.typography;
  if (style.drop_cap && style.drop_cap->enabled) {
    return layout_styled_paragraph(engine.font_store, &typography, paragraph, &style, family, shape,
                                   size, line_height);
  }
  auto chain = chains.find(family);
  if (chain == chains.end())
    chain = chains.emplace(family, font_chain_for_family(engine.font_store, family)).first;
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
                                      const core::DocumentRoot& document,
                                      const ParagraphWorkItem& item,
                                      const core::ParagraphStyle& body,
                                      const std::vector<core::TextSpan>* spans) {
  const core::ParagraphNode& paragraph = *item.paragraph;
  const core::ParagraphStyle* style = named_style(document, paragraph.style_id);
  ParagraphCacheKey key;
  key.paragraph_id = paragraph.id;
  key.content_hash = paragraph_fingerprint(paragraph, spans ? *spans : paragraph.spans);
  key.style_hash = style_fingerprint(style ? *style : body, engine.page_setup.typography);
  key.width_key = width_key(item.width_pt);
  return key;
}

ParagraphCacheKey paragraph_cache_key(const TypesetEngine& engine,
                                      const core::DocumentRoot& document,
                                      const ParagraphWorkItem& item,
                                      const core::ParagraphStyle& body, bool grep) {
  if (!grep) return paragraph_cache_key(engine, document, item, body, nullptr);
  const std::vector<core::TextSpan> spans =
      core::apply_grep_rules(item.paragraph->text, item.paragraph->spans, document.grep_rules,
                             document.character_styles, std::string(item.flow_id));
  return paragraph_cache_key(engine, document, item, body, &spans);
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
  CacheCounters& counters = *engine.cache_counters;

  // The look-up pass under one read lock: keys, look-ups and the copies of
  // the hits' lines, spread over the pool (the lock is held by this thread
  // for all of it, so no entry changes while the workers read).
  std::vector<std::optional<Miss>> missed(items.size());
  {
    const PoisonableSharedMutex::ReadGuard read(engine.cache_lock);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, items.size()),
        [&](const tbb::blocked_range<std::size_t>& r) {
          std::optional<core::GrepMatchers> matchers;
          if (rules) matchers.emplace(*rules);
          for (std::size_t i = r.begin(); i != r.end(); ++i) {
            std::optional<std::vector<core::TextSpan>> spans;
            if (rules) spans = grep_spans(*rules, *matchers, *items[i].paragraph, items[i].flow_id);
            ParagraphCacheKey key =
                paragraph_cache_key(engine, document, items[i], body, spans ? &*spans : nullptr);
            const auto entry = engine.paragraph_cache.entries.find(key.paragraph_id);
            if (entry != engine.paragraph_cache.entries.end() && entry->second.key == key) {
              counters.hits.fetch_add(1, std::memory_order_relaxed);
              results[i] = entry->second.lines;
            } else {
              counters.misses.fetch_add(1, std::memory_order_relaxed);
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
                        laid_out[m] = lay_out(engine, document, items[misses[m].index],
                                              std::move(misses[m].spans), chains);
                        if (engine.keeps_layouts) for_cache[m] = laid_out[m];
                      }
                    });

  if (engine.keeps_layouts) {
    const PoisonableSharedMutex::WriteGuard write(engine.cache_lock);
    for (std::size_t m = 0; m < misses.size(); ++m) {
      cache_paragraph_layout(engine.paragraph_cache, misses[m].key, std::move(for_cache[m]));
    }
  }
  for (std::size_t m = 0; m < misses.size(); ++m) results[misses[m].index] = std::move(laid_out[m]);
  return results;
}

}  // namespace vmr::typeset
