#pragma once
// Fingerprints of everything that shapes a paragraph's lines, for the
// paragraph layout cache: SipHash-1-3 with zero keys over a fixed byte
// encoding of the fields, so that equal content gives equal fingerprints in
// every run and every process. Fields that only move a paragraph (its order
// key, its label, spacing, keeps and breaks) are left out, so editing them
// keeps the cached lines.
#include <cstdint>
#include <span>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {

// The text, style id, style patches, image, ornament, layout locks and spans,
// the OpenType features of patches and spans included (the shaper applies
// them).
std::uint64_t paragraph_fingerprint(const core::ParagraphNode& paragraph);

// The fingerprint of the paragraph as if `spans` were its spans (the spans
// that layout uses once the document's GREP rules are applied).
std::uint64_t paragraph_fingerprint(const core::ParagraphNode& paragraph,
                                    std::span<const core::TextSpan> spans);

// The named style's typesetting fields and its OpenType features, followed
// by the typography settings that shaping adds to every run.
std::uint64_t style_fingerprint(const core::ParagraphStyle& style,
                                const TypographySettings& typography);

}  // namespace vmr::typeset
