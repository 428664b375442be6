#pragma once
// Shaping one run of text with one face of a chain, or estimating its
// advances when no face is available.
#include <cstddef>
#include <span>
#include <string_view>

#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

// Each cluster (a character with the marks and joiners after it) is set in
// the primary when the primary's character map has all its characters, else
// in the first fallback that has them all; a cluster that no face of the
// chain has whole is set character by character, each character from the
// first face that has it, then from a system face, and only then as the
// primary's glyph 0. A run that stays in one face has no pieces.
ShapedRun shape_or_estimate_run(const FontChain& chain, std::string_view text, float font_size,
                                bool rtl, std::span<const FeatureRequest> features);

// The whole run shaped with one face: the primary unless a fallback misses
// strictly fewer characters (for letters that must keep one face, as a
// drop cap's).
ShapedRun shape_or_estimate_run_in_one_face(const FontChain& chain, std::string_view text,
                                            float font_size, bool rtl,
                                            std::span<const FeatureRequest> features);

// face_used is left for the caller to set.
ShapedRun shape_run(const ShapingFace& face, std::string_view text, float font_size, bool rtl,
                    std::span<const FeatureRequest> features);

ShapedRun estimate_run_advances(std::string_view text, float font_size, bool rtl);

// Characters the face cannot map, white space and controls not counted.
std::size_t count_missing_chars(const ShapingFace& face, std::string_view text);

}  // namespace vmr::typeset
