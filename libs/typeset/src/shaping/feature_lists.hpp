#pragma once
// The feature lists that shaping builds, kept apart so that they can be
// checked without depending on which features a face happens to have.
#include <span>
#include <string_view>
#include <vector>

#include "paragraph/word_items.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

// kern, liga, mark, mkmk, ccmp, calt (value 1, whole run), each request
// replacing the entry of its tag in place or appended.
std::vector<FeatureRequest> merge_with_base_features(std::span<const FeatureRequest> requests);
void merge_with_base_features(std::span<const FeatureRequest> requests,
                              std::vector<FeatureRequest>& out);

// A run's requests: typography settings, paragraph style, style patches, the
// letter variant, then the span's own.
std::vector<FeatureRequest> word_run_features(const WordContext& context,
                                              const core::CharacterFormat* format,
                                              std::string_view run_text);

// The same, appended to `out`.
void add_word_run_features(const WordContext& context, const core::CharacterFormat* format,
                           std::string_view run_text, std::vector<FeatureRequest>& out);

}  // namespace vmr::typeset
