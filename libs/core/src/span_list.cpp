/*
 * Keeps the formatting spans of a paragraph in step with its text. Spans are half-open ranges in
 * code points, and a list may arrive unsorted, overlapping or reaching past the text. The editing
 * functions clip, move or append spans and then mostly hand the list to normalize_spans, which
 * settles overlaps by input order. That makes order matter: a span appended last wins wherever it
 * applies. slice_spans is the exception and returns its pieces without normalizing them.
 */
#include "vmr/core/span_list.hpp"

#include "vmr/base/utf8.hpp"

#include <algorithm>
#include <queue>
#include <utility>

namespace vmr::core {
namespace {

// Offsets read from a document can be anything up to 2^64 - 1; an addition
// that wrapped would turn a span past the end into one at the start.
std::size_t add_clamped(std::size_t a, std::size_t b) {
  // Unsigned addition wraps, and a wrapped sum is smaller than either operand, so one comparison
  // is enough to detect it.
  const std::size_t sum = a + b;
  return sum < a ? static_cast<std::size_t>(-1) : sum;
}

// A reversed range (end before start) would otherwise wrap to a huge offset.
std::size_t sub_clamped(std::size_t a, std::size_t b) {
  return a > b ? a - b : 0;
}

}  // namespace

std::size_t char_count(std::string_view text) {
  return utf8::count_code_points(text);
}

// Equal to a default-built format, meaning no property is set. Such spans are dropped, so they
// cannot be used to clear formatting.
bool is_empty_format(const CharacterFormat& format) {
  return format == CharacterFormat{};
}

bool character_format_equals(const CharacterFormat& a, const CharacterFormat& b) {
  return a == b;
}

bool feature_settings_equal(std::span<const OpenTypeFeatureSetting> a,
                            std::span<const OpenTypeFeatureSetting> b) {
  // Compares length and order too: the same settings listed in another order count as different.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// One sweep over the span boundaries: over each stretch between two of them
// the latest span of the input that covers it wins. Stretches of one span, or
// touching stretches of equal formats, join.
std::vector<TextSpan> normalize_spans(std::vector<TextSpan> spans, std::size_t length) {
  // The result is sorted, free of overlaps and within length. For length 10, A over 0 to 6 and
  // then B over 4 to 20 give bounds 0, 4, 6, 10 and the output A 0 to 4, B 4 to 10.
  struct Item {
    std::size_t start;
    std::size_t end;
    std::size_t order;  // position in the input: later wins
  };
  std::vector<Item> items;
  items.reserve(spans.size());
  std::vector<std::size_t> bounds;
  bounds.reserve(2 * spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::size_t e = std::min(spans[i].end, length);
    // Drops spans that are empty, reversed or wholly past the text, as well as those without any
    // format. Order i still refers to the unfiltered input, so spans must stay intact until the
    // sweep ends.
    if (spans[i].start >= e || is_empty_format(spans[i].format)) continue;
    items.push_back({spans[i].start, e, i});
    bounds.push_back(spans[i].start);
    bounds.push_back(e);
  }
  std::sort(items.begin(), items.end(),
            [](const Item& a, const Item& b) { return a.start < b.start; });
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  std::vector<TextSpan> out;
  // Covering spans, latest on top; those that ended are dropped when they surface.
  std::priority_queue<std::pair<std::size_t, std::size_t>> covering;  // (order, end)
  std::size_t next = 0;
  std::size_t last_winner = static_cast<std::size_t>(-1);
  for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
    const std::size_t at = bounds[b];
    for (; next < items.size() && items[next].start == at; ++next)
      covering.push({items[next].order, items[next].end});
    while (!covering.empty() && covering.top().second <= at) covering.pop();
    if (covering.empty()) continue;
    const std::size_t winner = covering.top().first;
    // The check on the end keeps spans apart when a stretch without any cover lies between them,
    // even if their formats are equal.
    if (!out.empty() && out.back().end == at &&
        (winner == last_winner ||
         character_format_equals(out.back().format, spans[winner].format))) {
      out.back().end = bounds[b + 1];
    } else {
      out.push_back({at, bounds[b + 1], spans[winner].format});
    }
    last_winner = winner;
  }
  return out;
}

// offset and length refer to the text before the insertion. A span around offset is split, so new
// text takes its format only from inserted_spans: 3 characters put at 4 turn a span 2 to 6 into 2
// to 4 and 7 to 9.
std::vector<TextSpan> shift_spans_for_insert(std::span<const TextSpan> spans, std::size_t offset,
                                             std::size_t inserted_length,
                                             std::span<const TextSpan> inserted_spans,
                                             std::size_t length) {
  std::vector<TextSpan> out;
  out.reserve(spans.size() + inserted_spans.size() + 1);
  for (const TextSpan& s : spans) {
    if (s.end <= offset) {
      out.push_back(s);
    } else if (s.start >= offset) {
      out.push_back(
          {add_clamped(s.start, inserted_length), add_clamped(s.end, inserted_length), s.format});
    } else {
      out.push_back({s.start, offset, s.format});
      out.push_back(
          {add_clamped(offset, inserted_length), add_clamped(s.end, inserted_length), s.format});
    }
  }
  for (const TextSpan& s : inserted_spans) {
    out.push_back({std::min(s.start, inserted_length) + offset,
                   std::min(s.end, inserted_length) + offset, s.format});
  }
  return normalize_spans(std::move(out), add_clamped(length, inserted_length));
}

std::vector<TextSpan> remove_span_range(std::span<const TextSpan> spans, std::size_t start,
                                        std::size_t end, std::size_t length) {
  const std::size_t removed = end > start ? end - start : 0;
  // Offsets inside the removed range fall back to its start, so a span wholly inside becomes empty
  // and normalize_spans drops it. Removing 4 to 6 turns a span 2 to 8 into 2 to 6. A reversed
  // range moves nothing.
  auto map = [&](std::size_t q) {
    if (q <= start) return q;
    if (q < end) return start;
    return q - removed;
  };
  std::vector<TextSpan> out;
  out.reserve(spans.size());
  for (const TextSpan& s : spans) out.push_back({map(s.start), map(s.end), s.format});
  return normalize_spans(std::move(out), length > removed ? length - removed : 0);
}

// Offsets in the result count from start: the slice 4 to 10 turns a span 2 to 7 into 0 to 3.
std::vector<TextSpan> slice_spans(std::span<const TextSpan> spans, std::size_t start,
                                  std::size_t end) {
  std::vector<TextSpan> out;
  for (const TextSpan& s : spans) {
    if (start < s.end && s.start < end)
      out.push_back(
          {std::max(s.start, start) - start, sub_clamped(std::min(s.end, end), start), s.format});
  }
  return out;
}

void apply_format_to_range(ParagraphNode& paragraph, std::size_t start, std::size_t end,
                           const CharacterFormat& format) {
  const std::size_t length = char_count(paragraph.text);
  const std::size_t e = std::min(end, length);
  if (start >= e || is_empty_format(format)) return;
  std::vector<TextSpan> spans = paragraph.spans;
  // Appended last so that it wins. The winning format replaces the older one whole, without
  // merging properties: bold over 3 to 8 on italic 0 to 5 leaves italic only on 0 to 3.
  spans.push_back({std::min(start, length), e, format});
  paragraph.spans = normalize_spans(std::move(spans), length);
}

void replace_paragraph_spans(ParagraphNode& paragraph, std::size_t start, std::size_t end,
                             std::span<const TextSpan> replacement) {
  const std::size_t length = char_count(paragraph.text);
  const std::size_t s = std::min(start, length);
  const std::size_t e = std::min(end, length);
  std::vector<TextSpan> spans;
  if (s < e) {
    // Cuts the range out of the old spans, keeping what sticks out on either side. With A over 0
    // to 10, range 3 to 6 and a replacement B 0 to 2, the result is A 0 to 3, B 3 to 5 and A 6 to
    // 10, while 5 to 6 is left without format.
    std::vector<TextSpan> cleared;
    for (const TextSpan& t : paragraph.spans) {
      if (t.end <= s || t.start >= e) {
        cleared.push_back(t);
        continue;
      }
      if (t.start < s) cleared.push_back({t.start, s, t.format});
      if (t.end > e) cleared.push_back({e, t.end, t.format});
    }
    spans = normalize_spans(std::move(cleared), length);
  } else {
    // For an empty or reversed range the loop below adds nothing either, since a is at least s and
    // c at most e. The old spans are merely normalized.
    spans = paragraph.spans;
  }
  for (const TextSpan& r : replacement) {
    const std::size_t a = add_clamped(s, r.start);
    const std::size_t c = std::min(add_clamped(s, r.end), e);
    if (a < c && !is_empty_format(r.format)) spans.push_back({a, c, r.format});
  }
  paragraph.spans = normalize_spans(std::move(spans), length);
}

}  // namespace vmr::core
