#pragma once
// Paragraph layout through the engine's cache: every paragraph whose content,
// named style and column width are unchanged since it was last laid out gets
// a copy of its cached lines; the rest are laid out in parallel and stored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/core/grep_rules.hpp"
#include "vmr/typeset/paragraph/prepared_paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// One paragraph to lay out; the paragraph, its record and the flow id are
// borrowed for one call. An item without its record is prepared by the call.
struct ParagraphWorkItem {
  const core::ParagraphNode* paragraph = nullptr;
  std::size_t section_index = 0;    // carried, not read here
  std::size_t paragraph_index = 0;  // carried, not read here
  float width_pt = 0;               // the column the lines must fill
  std::string_view flow_id;         // decides which GREP rules apply
  const PreparedParagraph* prepared = nullptr;  // of `paragraph`, or null
};

// One list of lines per item, in the items' order. Never fails: a paragraph
// that yields no lines (a width that is not a positive finite number) is
// cached and returned with none. Hits and misses are counted on the engine.
std::vector<std::vector<LineLayout>> layout_paragraphs_cached(
    const TypesetEngine& engine, const core::DocumentRoot& document,
    std::span<const ParagraphWorkItem> items);

// The spans that layout uses for a paragraph of the flow: the rules applied
// over its own spans, their character styles resolved. None when that leaves
// the paragraph's spans as they are.
std::optional<std::vector<core::TextSpan>> grep_spans(const core::GrepRuleSet& rules,
                                                      core::GrepMatchers& matchers,
                                                      const core::ParagraphNode& paragraph,
                                                      std::string_view flow_id);

// The cache key of a paragraph laid out at `width_pt` as
// layout_paragraphs_cached computes it; `spans` are the spans it is laid out
// with (its GREP spans), null for its own; `body` is the default body style
// (named style of a paragraph whose style id names none).
ParagraphCacheKey paragraph_cache_key(const TypesetEngine& engine,
                                      const PreparedParagraph& paragraph, float width_pt,
                                      const core::ParagraphStyle& body,
                                      const std::vector<core::TextSpan>* spans);

}  // namespace vmr::typeset
