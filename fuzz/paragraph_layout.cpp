// Paragraph layout of arbitrary text (any bytes, pointed Hebrew, mixed
// directions) with options drawn from the first bytes: drop caps, optical
// margins, alignments, spans and narrow measures. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"

// Four leading bytes choose the options and the rest is the paragraph's text. The only check on
// the result is that glyph clusters stay within that text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and reused by later runs.
  static const vmr::typeset::FontStore store = vmr::typeset::build_font_store();
  // Exactly four bytes is accepted and lays out an empty text.
  if (size < 4 || size > (1 << 16)) return 0;  // long paragraphs too, some thousands of words
  const std::uint8_t options = data[0];
  const float width = 8.0f + static_cast<float>(data[1]) * 2.0f;
  const std::uint8_t span_start = data[2];
  const std::uint8_t span_length = data[3];

  vmr::core::ParagraphStyle style = vmr::core::default_body_style();
  style.alignment = static_cast<vmr::core::Alignment>(options & 3);
  if (options & 4) {
    vmr::core::DropCapConfig drop_cap;
    drop_cap.enabled = true;
    // Bit 7 is shared with the image switch below, so drop caps of 4 to 7 lines always come with
    // an image. Options 228 gives 7 lines and an image.
    drop_cap.lines = (options >> 5) & 7;
    drop_cap.whole_word = (options & 8) != 0;
    drop_cap.characters_count = span_length % 5;
    style.drop_cap = drop_cap;
  }
  if (options & 16) style.optical_margin = vmr::core::OpticalMarginConfig{true, 1.5f, true, true};

  vmr::core::ParagraphNode paragraph;
  paragraph.text.assign(reinterpret_cast<const char*>(data + 4), size - 4);
  vmr::core::TextSpan span;
  span.start = span_start;
  // The span is not fitted to the text: it can be empty, reach as far as 510, run past the end or
  // split a UTF-8 sequence.
  span.end = std::size_t{span_start} + span_length;
  span.format.font_size_pt = 6.0f + static_cast<float>(span_length % 16);
  span.format.masoretic_variant = static_cast<vmr::core::MasoreticVariant>(span_length % 4);
  paragraph.spans.push_back(span);
  if (options & 128) {
    vmr::core::ImageAttachment image;
    // Always twice the measure, so the image never fits at its own width.
    image.width_pt = width * 2;
    image.height_pt = 30;
    paragraph.image = image;
  }

  const auto lines = vmr::typeset::layout_styled_paragraph(store, nullptr, paragraph, &style, "Frank Ruhl Libre",
                                                           vmr::typeset::uniform_line_shape(width), 11, 14.3f);
  for (const auto& line : lines)
    for (const auto& glyph : line.glyphs)
      if (glyph.cluster > paragraph.text.size()) __builtin_trap();
  return 0;
}
