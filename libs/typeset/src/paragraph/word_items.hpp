#pragma once
// Turns one word of a paragraph into line-breaker items: the glue before it
// and one box per run (a stretch of one bidi level and one span), each run
// sized, featured and shaped with its face; a run set in several faces gives
// one box per face.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vmr/core/color.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {

inline constexpr std::uint16_t kNoFontIndex = 0xFFFF;
inline constexpr std::uint32_t kNoSpan = 0xFFFFFFFF;

// One beside every item of the paragraph's item list.
struct RunStyle {
  std::uint32_t offset = 0;  // byte offset in the paragraph text
  float font_size = 0;
  std::uint16_t font_index = kNoFontIndex;
  std::uint16_t color_index = 0;
  std::uint16_t weight = 400;
  std::uint8_t is_rtl = 0;  // the bidi level of the item's first byte
  std::uint8_t underline = 0;
  std::uint8_t italic = 0;
  std::uint8_t fallback = 0;  // set in a face other than the one its style names

  friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

// The glyphs of a paragraph's boxes, in blocks whose room never moves once
// taken, so that each box borrows a slice of a block rather than holding a
// list of its own.
class BoxGlyphs {
 public:
  BoxGlyphs() = default;
  // A copy's boxes would still borrow from the original.
  BoxGlyphs(const BoxGlyphs&) = delete;
  BoxGlyphs& operator=(const BoxGlyphs&) = delete;
  BoxGlyphs(BoxGlyphs&&) = default;
  BoxGlyphs& operator=(BoxGlyphs&&) = default;

  // The first block holds this many glyphs (a paragraph's text bytes are
  // room enough for nearly every paragraph's glyphs).
  void expect(std::size_t glyphs) { first_block_ = std::max<std::size_t>(glyphs, 16); }
  // A block with room for `count` more glyphs: the caller appends at most
  // that many, and they stay where they are while this lives.
  std::vector<ShapedGlyph>& room_for(std::size_t count);

 private:
  std::vector<std::vector<ShapedGlyph>> blocks_;
  std::size_t first_block_ = 256;
};

// What append_word_items reads (the first group, borrowed from the paragraph
// layout call) and what it extends (the second group, owned here).
struct WordContext {
  std::string_view text;
  std::span<const std::uint8_t> levels;     // bidi level per byte of text
  std::uint8_t default_level = 0;           // for bytes past the end of levels
  std::span<const std::uint32_t> span_map;  // per byte: index into paragraph->spans, or kNoSpan
  const core::ParagraphNode* paragraph = nullptr;
  const core::ParagraphStyle* style = nullptr;  // the resolved style, may be absent
  float font_size = 11;
  std::uint16_t weight = 400;
  core::Color color = core::DeviceCmyk{0, 0, 0, 1};
  float space_width = 0;
  const FontChain* chain = nullptr;
  std::optional<std::string> primary_face;  // name of the chain's paragraph face
  std::uint16_t primary_font_index = kNoFontIndex;
  const TypographySettings* typography = nullptr;  // null: the defaults

  BoxGlyphs box_glyphs;  // before items: the boxes borrow from it
  std::vector<KnuthPlassItem> items;
  std::vector<RunStyle> run_styles;  // in step with items
  std::vector<core::Color> palette;
  const core::Color* last_color = nullptr;  // the colour last given a palette index
  std::uint16_t last_color_index = 0;
  std::vector<std::string> fonts;  // the line font list
  std::unordered_map<std::string, FontChain> chain_cache;
  std::vector<FeatureRequest> features;  // the current run's requests, reused
};

// `start`, `end`: the word's byte range; `space_offset`: the end of the
// previous word (used when after_space is set).
void append_word_items(WordContext& context, std::size_t start, std::size_t end, bool after_space,
                       std::size_t space_offset);

// Index of an equal colour, appending a new one; indexes above 65535 give 0.
std::uint16_t color_palette_index(std::vector<core::Color>& palette, const core::Color& color);

// Index of the name, appending a new one; no name and indexes of 0xFFFF and
// above give 0xFFFF.
std::uint16_t font_name_index(std::vector<std::string>& fonts,
                              const std::optional<std::string_view>& name);

}  // namespace vmr::typeset
