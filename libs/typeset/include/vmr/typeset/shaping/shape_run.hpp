#pragma once
// Shaping one run of text with one face of a chain, or estimating its
// advances when no face is available.
#include <cstddef>
#include <span>
#include <string_view>

#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

// The whole run is shaped with one face: the primary unless a fallback
// misses strictly fewer characters.
ShapedRun shape_or_estimate_run(const FontChain& chain, std::string_view text, float font_size,
                                bool rtl, std::span<const FeatureRequest> features);

// face_used is left for the caller to set.
ShapedRun shape_run(const ShapingFace& face, std::string_view text, float font_size, bool rtl,
                    std::span<const FeatureRequest> features);

ShapedRun estimate_run_advances(std::string_view text, float font_size, bool rtl);

// Characters the face cannot map, white space and controls not counted.
std::size_t count_missing_chars(const ShapingFace& face, std::string_view text);

}  // namespace vmr::typeset
