#pragma once
// The algorithms as first described, kept beside their faster replacements
// so that tests can compare the two on generated documents and benchmarks
// can time them.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/span_list.hpp"

namespace vmr::core::reference {

// Normalisation as first described: each span in turn is laid over the
// pieces kept so far, cutting them; then the pieces are sorted and touching
// equal neighbours joined.
inline std::vector<TextSpan> layered_normalize(std::vector<TextSpan> spans, std::size_t length) {
  std::vector<TextSpan> layered, next;
  for (TextSpan& s : spans) {
    const std::size_t e = std::min(s.end, length);
    if (s.start >= e || is_empty_format(s.format)) continue;
    next.clear();
    for (TextSpan& t : layered) {
      if (t.end <= s.start || t.start >= e) {
        next.push_back(std::move(t));
        continue;
      }
      if (t.start < s.start) next.push_back({t.start, s.start, t.format});
      if (t.end > e) next.push_back({e, t.end, t.format});
    }
    next.push_back({s.start, e, std::move(s.format)});
    layered.swap(next);
  }
  std::stable_sort(layered.begin(), layered.end(),
                   [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
  std::vector<TextSpan> merged;
  for (TextSpan& s : layered) {
    if (!merged.empty() && merged.back().end == s.start &&
        character_format_equals(merged.back().format, s.format)) {
      merged.back().end = s.end;
    } else {
      merged.push_back(std::move(s));
    }
  }
  return merged;
}

// The anchor search as first described: each lemma scans the main paragraphs
// from the first, trying the whole lemma, all but its last word, then its
// first word.
inline MultiFlowAnchorMap scanning_anchors(const Flow& primary,
                                           std::span<const Flow> commentaries) {
  MultiFlowAnchorMap map;
  if (primary.paragraphs.empty()) return map;
  std::vector<std::vector<std::string>> index;
  for (const ParagraphNode& p : primary.paragraphs) index.push_back(split_words(p.text));
  // The most opening words of the lemma that stand in a row in the paragraph.
  const auto longest = [](const std::vector<std::string>& words,
                          const std::vector<std::string>& lemma) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::size_t n = 0;
      while (n < lemma.size() && i + n < words.size() && words[i + n] == lemma[n]) ++n;
      best = std::max(best, n);
    }
    return best;
  };
  for (const Flow& f : commentaries) {
    std::optional<std::size_t> previous;
    for (std::size_t p = 0; p < f.paragraphs.size(); ++p) {
      const std::vector<std::string> lemma = commentary_lemma(f.paragraphs[p].text);
      if (lemma.empty()) continue;
      std::optional<std::size_t> found;
      std::size_t most = 0;
      for (std::size_t m = previous.value_or(0); m < index.size(); ++m) {
        const std::size_t n = longest(index[m], lemma);
        if (n > most) {
          most = n;
          found = m;
        }
      }
      if (!found) found = previous;
      if (!found) continue;
      previous = found;
      const Ulid& target = primary.paragraphs[*found].id;
      std::string label;
      for (const auto& w : lemma) label += (label.empty() ? "" : " ") + w;
      const std::string id = "anc_" + f.id + "_" + format_ulid(f.paragraphs[p].id);
      AnchorDefinition anchor;
      anchor.id = id;
      anchor.primary_flow_id = primary.id;
      anchor.primary_node_id = target;
      anchor.primary_anchor.node_id = target;
      anchor.primary_anchor.offset_key = "a";
      anchor.label = label;
      insert_anchor_definition(map, std::move(anchor));
      insert_commentary_link(map, {f.id, f.paragraphs[p].id, id, static_cast<std::uint32_t>(p)});
    }
  }
  return map;
}

}  // namespace vmr::core::reference
