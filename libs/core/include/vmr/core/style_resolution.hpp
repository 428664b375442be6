#pragma once
// Effective paragraph styles and span formats. Pure functions of their
// arguments, safe to call from several threads at once.
#include <span>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"

namespace vmr::core {

// The built-in body style, used when a paragraph names no known style.
ParagraphStyle default_body_style();

// The first style whose id equals the paragraph's style_id (else the default
// body style), with the paragraph's patches applied in order.
ParagraphStyle resolve_paragraph_style(const ParagraphNode& paragraph, std::span<const ParagraphStyle> styles);

void apply_style_patch(ParagraphStyle& style, const StylePatch& patch);

CharacterFormat character_style_to_format(const CharacterStyle& style);

// Field by field: the overlay's value where it sets one, else the base's.
CharacterFormat merge_character_formats(const CharacterFormat& base, const CharacterFormat& overlay);

// The span's format over its named character style's format; unchanged when
// the style is not in the list.
CharacterFormat resolve_character_format(const CharacterFormat& format, std::span<const CharacterStyle> styles);

}  // namespace vmr::core
