#pragma once
// Span lists of a paragraph and the edits that text changes need. Offsets
// count Unicode scalar values. A well-formed list (what normalize_spans
// returns) has spans with start < end <= length, no empty format, no
// overlaps, ascending starts, and no touching neighbours with equal formats.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "vmr/core/paragraph.hpp"

namespace vmr::core {

// Text length in scalar values: the bytes that are not UTF-8 continuation bytes.
std::size_t char_count(std::string_view text);

// The format with all thirteen fields absent. A present empty feature list
// makes a format non-empty.
bool is_empty_format(const CharacterFormat& format);

bool character_format_equals(const CharacterFormat& a, const CharacterFormat& b);
bool feature_settings_equal(std::span<const OpenTypeFeatureSetting> a, std::span<const OpenTypeFeatureSetting> b);

// Later spans win where they overlap earlier ones; formats are never combined.
std::vector<TextSpan> normalize_spans(std::vector<TextSpan> spans, std::size_t length);

// `inserted_length` scalar values inserted at `offset` of a text of `length`;
// `inserted_spans` are relative to the inserted text. Surrounding formats
// never grow over the inserted text.
std::vector<TextSpan> shift_spans_for_insert(std::span<const TextSpan> spans, std::size_t offset,
                                             std::size_t inserted_length, std::span<const TextSpan> inserted_spans,
                                             std::size_t length);

// The list after [start, end) is deleted from a text of `length`.
std::vector<TextSpan> remove_span_range(std::span<const TextSpan> spans, std::size_t start, std::size_t end,
                                        std::size_t length);

// The spans overlapping [start, end), cut to it and rebased to `start`; not normalised.
std::vector<TextSpan> slice_spans(std::span<const TextSpan> spans, std::size_t start, std::size_t end);

// Gives [start, end) the format, replacing whatever it had there. The empty
// format, or an empty range, changes nothing.
void apply_format_to_range(ParagraphNode& paragraph, std::size_t start, std::size_t end,
                           const CharacterFormat& format);

// Clears [start, end) and lays the replacement spans (relative to start) over it.
void replace_paragraph_spans(ParagraphNode& paragraph, std::size_t start, std::size_t end,
                             std::span<const TextSpan> replacement);

}  // namespace vmr::core
