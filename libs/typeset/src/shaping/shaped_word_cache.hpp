#pragma once
// A memo of shaped runs, one per thread: a paragraph's words repeat (the
// same particles, names and verse words on every page), and shaping a run is
// a pure function of the chain's faces, the text, the size, the direction and
// the feature requests, so a run met before is copied instead of shaped
// again, with identical glyphs. Each entry keeps its faces alive, so a face's
// address never stands for another face while the entry exists. Bounded: a
// full memo is emptied and starts again.
#include <cstddef>
#include <span>
#include <string_view>

#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/shaping/shaped_run.hpp"

namespace vmr::typeset {

inline constexpr std::size_t kShapedWordCacheEntries = 8192;  // both generations together
// Longer runs are not words but hostile or unbroken text; they are shaped
// directly, so that the memo's size stays bounded by its entry count.
inline constexpr std::size_t kShapedWordCacheMaxBytes = 256;

// A shaped run as the calling thread's memo holds it: the glyphs stay valid
// until the thread's next call into the memo.
struct ShapedRunView {
  std::span<const ShapedGlyph> glyphs;
  float width = 0;
  FaceUsed face_used;
  std::span<const FacePiece> pieces;
};

// shape_or_estimate_run through the calling thread's memo, without a copy.
// A run the memo does not take is shaped into `unmemoized`, which the view
// then shows.
ShapedRunView shape_or_estimate_run_view(const FontChain& chain, std::string_view text,
                                         float font_size, bool rtl,
                                         std::span<const FeatureRequest> features,
                                         ShapedRun& unmemoized);

// The same as a run of its own.
ShapedRun shape_or_estimate_run_cached(const FontChain& chain, std::string_view text,
                                       float font_size, bool rtl,
                                       std::span<const FeatureRequest> features);

// Empties every thread's memo and gives its memory back. Only while no
// thread shapes through a memo (between layouts).
void release_shaped_word_memos();

// On by default; off sends every run to the shaper (to compare the two).
void set_shaped_word_cache_enabled(bool enabled);

}  // namespace vmr::typeset
