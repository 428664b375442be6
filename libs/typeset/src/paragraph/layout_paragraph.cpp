/*
 * Sets one paragraph as lines of positioned glyphs. The text is cut at its separators into words,
 * and each word is turned into items for the line breaker, which chooses the breaks over the whole
 * paragraph at once. Each chosen line is then assembled, and attachment lines are added last, with
 * the trace realigned to match them. Items and run styles are parallel lists held in one
 * WordContext: whatever adds to or trims one must do the same to the other.
 */
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

#include <algorithm>
#include <cmath>

#include "paragraph/layout_in_shape.hpp"
#include "paragraph/line_assembly.hpp"
#include "paragraph/paragraph_properties.hpp"
#include "paragraph/word_items.hpp"
#include "records/unicode_space.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/shaping/bidi.hpp"

namespace vmr::typeset {
namespace {

// In ems of the paragraph's font size: at 11 points a space is 0.28 * 11 = 3.08 points wide.
constexpr float kSpaceWidthEm = 0.28f;
// Used when the chain has no face, its face has no shaping, or the face maps no glyph to the
// space.
constexpr std::uint32_t kDefaultSpaceGlyph = 3;

// An empty list or a single zero, negative, infinite or NaN width rejects the whole shape. Later
// calls to widths.front() rely on this check.
bool valid_shape(const LineShape& shape) {
  return !shape.widths.empty() && std::all_of(shape.widths.begin(), shape.widths.end(),
                                              [](float w) { return std::isfinite(w) && w > 0; });
}

// Empty text counts as blank, and so does text made only of no-break spaces, although those do not
// separate words. An invalid byte sequence makes the text non-blank, so it is laid out.
bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    if (!d.valid || !is_white_space(d.code_point)) return false;
    pos += d.length;
  }
  return true;
}

// Word separators: White_Space except the no-break spaces.
bool separates_words(char32_t c) {
  return is_white_space(c) && c != 0x00A0 && c != 0x2007 && c != 0x202F;
}

// The characters that end a line inside a paragraph: line feed, carriage
// return, next line and the line and paragraph separators.
bool breaks_line(char32_t c) {
  return c == 0x000A || c == 0x000D || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// The style of a forced break at a byte offset: the paragraph's own.
RunStyle closing_style(const WordContext& ctx, std::size_t offset, std::uint16_t weight, bool is_rtl) {
  RunStyle style;
  style.offset = static_cast<std::uint32_t>(offset);
  style.font_size = ctx.font_size;
  style.font_index = ctx.primary_font_index;
  // Index 0 is the paragraph's colour, because the layout puts that colour in the palette before
  // any word is added.
  style.color_index = 0;
  style.weight = weight;
  style.is_rtl = is_rtl ? 1 : 0;
  return style;
}

// Whether a line was ended by a line break inside its paragraph: such a line
// is set as a last line is, not stretched to the measure.
bool ends_at_line_break(const std::vector<KnuthPlassItem>& items, const LineBreak& line) {
  // The break that ends a line is its own last item.
  if (line.end == 0 || line.end > items.size()) return false;
  // The end is exclusive, so the item before it is the one the line broke at. Only a forced break,
  // at -10000 or below, counts.
  const auto* penalty = std::get_if<Penalty>(&items[line.end - 1]);
  return penalty != nullptr && penalty->value <= -10000;
}

// For every byte, the index of the first span that covers it.
std::vector<std::uint32_t> span_map(std::string_view text, std::span<const core::TextSpan> spans) {
  // Spans count characters while the map is indexed by byte, so starts converts between them. In a
  // text of two Hebrew letters, two bytes each, starts is {0, 2, 4} and a span from 1 to 2 marks
  // bytes 2 and 3.
  std::vector<std::uint32_t> map(text.size(), kNoSpan);
  std::vector<std::size_t> starts;  // byte offset of each character, then the text size
  for (std::size_t pos = 0; pos < text.size(); pos += utf8::decode(text, pos).length)
    starts.push_back(pos);
  const std::size_t chars = starts.size();
  starts.push_back(text.size());
  // The bound on s keeps a span's index from being taken for the kNoSpan marker.
  for (std::size_t s = 0; s < spans.size() && s < kNoSpan; ++s) {
    // Clipping to the character count, then skipping spans that are empty or start past the end,
    // keeps both lookups in starts within range.
    const std::size_t end = std::min(spans[s].end, chars);
    if (spans[s].start >= end) continue;
    for (std::size_t b = starts[spans[s].start]; b < starts[end]; ++b)
      if (map[b] == kNoSpan) map[b] = static_cast<std::uint32_t>(s);
  }
  return map;
}

// The primary face wins, then the first fallback. An empty chain gives null, which the caller must
// check; the pointer refers into the chain.
const ChainEntry* paragraph_face(const FontChain& chain) {
  if (chain.primary) return &*chain.primary;
  if (!chain.fallbacks.empty()) return &chain.fallbacks.front();
  return nullptr;
}

std::vector<LineLayout> attachments_only(const core::ParagraphNode& paragraph,
                                         const LineShape& shape, bool is_rtl,
                                         std::vector<LineBreakTrace>* trace) {
  std::vector<LineLayout> lines;
  add_attachment_lines(paragraph, shape.widths.front(), is_rtl, lines);
  if (trace) trace->assign(lines.size(), LineBreakTrace{});
  return lines;
}

}  // namespace

std::vector<LineLayout> layout_paragraph(const FontChain& chain,
                                         const core::ParagraphNode& paragraph,
                                         const core::ParagraphStyle* style,
                                         const LineShape& shape, float font_size,
                                         float line_height, const TypographySettings* typography,
                                         std::vector<LineBreakTrace>* trace) {
  // The shape here is the column's own, so the paragraph's indents still have to be taken from it.
  return layout_paragraph_in_shape(chain, paragraph, style, shape, font_size, line_height,
                                   typography, trace, ShapeIndents::FromStyle);
}

std::vector<LineLayout> layout_paragraph_in_shape(const FontChain& chain,
                                                  const core::ParagraphNode& paragraph,
                                                  const core::ParagraphStyle* style,
                                                  const LineShape& given_shape, float font_size,
                                                  float line_height,
                                                  const TypographySettings* typography,
                                                  std::vector<LineBreakTrace>* trace,
                                                  ShapeIndents indents) {
  // Cleared before any early return, so a rejected shape leaves no entries from an earlier
  // paragraph.
  if (trace) trace->clear();
  if (!valid_shape(given_shape)) return {};
  if (!std::isfinite(font_size) || font_size <= 0) font_size = 11.0f;
  // Must follow the font size check, since it multiplies the corrected size: with both values
  // unusable the height is 1.3 * 11 = 14.3.
  if (!std::isfinite(line_height) || line_height <= 0) line_height = 1.3f * font_size;
  const std::string_view text = paragraph.text;
  // Past this point the text holds at least one character that is not white space, so the loop
  // below finds at least one word.
  if (is_blank(text)) return attachments_only(paragraph, given_shape, true, trace);

  const ParagraphProperties props = resolve_paragraph_properties(paragraph, style);
  const BidiLevels bidi = paragraph_bidi_levels(text);
  // A shape that already holds the indents must not be narrowed by them again. The given shape is
  // kept as well, because attachment lines are set to its width, without the indents taken off
  // here.
  const LineShape shape = with_last_line_constraint(
      indents == ShapeIndents::FromStyle ? indented_line_shape(given_shape, props, bidi.is_rtl)
                                         : given_shape,
      props.last_line_constraint);
  const std::vector<std::uint32_t> spans =
      paragraph.spans.empty() ? std::vector<std::uint32_t>{} : span_map(text, paragraph.spans);

  WordContext ctx;
  ctx.text = text;
  ctx.levels = bidi.levels;
  ctx.default_level = bidi.is_rtl ? 1 : 0;
  ctx.span_map = spans;
  ctx.paragraph = &paragraph;
  ctx.style = style;
  ctx.font_size = font_size;
  ctx.weight = props.weight;
  ctx.color = props.color;
  ctx.space_width = kSpaceWidthEm * font_size;
  ctx.chain = &chain;
  ctx.typography = typography;
  // Must be the first colour added, as closing_style refers to it by index 0.
  ctx.palette.push_back(props.color);
  std::uint32_t space_glyph = kDefaultSpaceGlyph;
  if (const ChainEntry* face = paragraph_face(chain)) {
    ctx.primary_face = face->face->name;
    if (face->shaping)
      if (const auto g = face->shaping->glyph_for(U' ')) space_glyph = *g;
  }
  ctx.primary_font_index = font_name_index(ctx.fonts, ctx.primary_face);
  // Only an estimate to save regrowth: 100 bytes reserve 2 * 20 = 40 items, and short texts
  // reserve 16.
  const std::size_t room = 2 * std::max<std::size_t>(8, text.size() / 5);
  ctx.items.reserve(room);
  ctx.box_glyphs.expect(text.size());
  ctx.run_styles.reserve(room);

  bool first = true;
  bool line_broken = false;  // a line break between the last word and the next
  std::size_t previous_end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = utf8::decode(text, pos);
    if (d.valid && separates_words(d.code_point)) {
      // A line break inside the paragraph (Shift+Enter in the story) ends
      // the line there; the words after it start the next one.
      if (!first && !line_broken && breaks_line(d.code_point)) {
        // Further breaks before the next word add nothing, so "a", two line feeds and "b" give two
        // lines with no empty one between. Breaks before the first word are ignored too.
        line_broken = true;
        // As at the paragraph's end, the line is filled with white rather
        // than stretched: no break before the filling glue, then the break.
        const RunStyle style = closing_style(ctx, pos, props.weight, bidi.is_rtl);
        ctx.items.emplace_back(Penalty{0, 10000, false});
        ctx.items.emplace_back(Glue{0, kLineBreakFill, 0});
        ctx.items.emplace_back(Penalty{0, -10000, false});
        // One style for each of the three items, as assemble_line looks up styles by item index.
        ctx.run_styles.insert(ctx.run_styles.end(), 3, style);
      }
      pos += d.length;
      continue;
    }
    line_broken = false;
    const std::size_t start = pos;
    // Bytes that do not decode stay inside the word; only a valid separator ends it.
    while (pos < text.size()) {
      const auto w = utf8::decode(text, pos);
      if (w.valid && separates_words(w.code_point)) break;
      pos += w.length;
    }
    // A whole stretch of separators between two words leads to one call, which is told where the
    // previous word ended.
    append_word_items(ctx, start, pos, !first, previous_end);
    first = false;
    previous_end = pos;
  }

  if (line_broken) {
    // A break after the last word gives no empty last line.
    ctx.items.resize(ctx.items.size() - 3);
    ctx.run_styles.resize(ctx.run_styles.size() - 3);
  }
  ctx.items.emplace_back(Penalty{0, -10000, false});
  ctx.run_styles.push_back(closing_style(ctx, text.size(), props.weight, bidi.is_rtl));

  const LineBreaksWithDemerits breaks =
      knuth_plass_break_with_demerits(ctx.items, shape, kParagraphTolerance);
  // LineMaterial keeps a pointer to this local value, so it must outlive the loop that assembles
  // the lines.
  const std::optional<core::OpticalMarginConfig> margins =
      props.optical_margin && props.optical_margin->enabled ? props.optical_margin : std::nullopt;
  // Initialised by position: the order must follow the fields of LineMaterial.
  const LineMaterial material{
      ctx.items,       ctx.run_styles,  ctx.palette, ctx.fonts,   props.color,
      space_glyph,     ctx.space_width, font_size,   line_height, margins ? &*margins : nullptr,
      props.alignment, bidi.is_rtl,     paragraph.id};

  std::vector<LineLayout> lines;
  lines.reserve(breaks.lines.size() + 2);
  // Sized before the loop so that pointers to its entries stay valid while the lines are built.
  if (trace) trace->assign(breaks.lines.size(), LineBreakTrace{});
  for (std::size_t i = 0; i < breaks.lines.size(); ++i) {
    LineBreakTrace* line_trace = trace ? &(*trace)[i] : nullptr;
    // The flag is set for the paragraph's final line and for lines ended by an inner break. In
    // justified text these keep their natural width unless they are wider than the measure.
    lines.push_back(assemble_line(material, breaks.lines[i], i,
                                  i + 1 == breaks.lines.size() || ends_at_line_break(ctx.items, breaks.lines[i]),
                                  line_trace));
    if (line_trace) {
      line_trace->adjustment_ratio = breaks.lines[i].adjustment_ratio;
      if (i < breaks.demerits.size()) line_trace->demerits = breaks.demerits[i];
    }
  }
  add_attachment_lines(paragraph, given_shape.widths.front(), bidi.is_rtl, lines);
  if (trace) align_trace_with_attachments(paragraph, lines.size(), *trace);
  return lines;
}

// Expects a trace with one entry for each text line and a line count that includes attachments. An
// ornament before the paragraph shifts the entries by one, and resizing adds default entries for
// lines after the text. Three text lines with an ornament before and one line after go from 3
// entries to 4, then 5.
void align_trace_with_attachments(const core::ParagraphNode& paragraph, std::size_t line_count,
                                  std::vector<LineBreakTrace>& trace) {
  if (paragraph.ornament &&
      paragraph.ornament->placement == core::OrnamentPosition::BeforeParagraph)
    trace.insert(trace.begin(), LineBreakTrace{});
  trace.resize(line_count);
}

}  // namespace vmr::typeset
