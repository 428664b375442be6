/*
 * Sets a paragraph's opening characters as a large initial and flows the remaining text beside it.
 * The initial is fitted first, because its exclusion box decides how far the line shape is
 * narrowed before the body is broken into lines. The body is laid out as a paragraph of its own,
 * so spans are moved back before layout and glyph clusters forward after it, both by way of
 * `rest_offset`. Without an enabled drop cap, or when none can be fitted, the paragraph takes the
 * plain layout.
 */
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"

#include <algorithm>
#include <cmath>

#include "paragraph/layout_in_shape.hpp"
#include "paragraph/paragraph_properties.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"
#include "vmr/typeset/shaping/bidi.hpp"

namespace vmr::typeset {
namespace {

// The shape is written out to at least this many entries, so that a shape with one repeated width
// can still have different widths beside and below the initial.
constexpr std::size_t kMinNarrowedLines = 10;
constexpr float kMinBesideWidth = 20.0f;
constexpr std::uint16_t kMinInitialWeight = 700;

// A finite positive line height wins; otherwise the font size decides, so size 10 gives 13. The
// result is always finite and positive for ordinary sizes, which the overlap test in
// `drop_cap_line_shape` relies on.
float drop_cap_line_height(float font_size, float line_height) {
  if (std::isfinite(line_height) && line_height > 0) return line_height;
  if (!std::isfinite(font_size) || font_size <= 0) return 14.3f;
  return 1.3f * font_size;
}

// Spans count characters of the full text; the body starts after the
// initial, so its spans move back by the characters taken off, and a span
// that lay wholly on the initial is dropped.
std::vector<core::TextSpan> rebase_spans(const std::vector<core::TextSpan>& spans,
                                         std::string_view text, std::size_t rest_offset) {
  // `rest_offset` counts bytes but spans count characters: taking off one two-byte Hebrew letter
  // moves the spans by 1, not 2.
  const std::size_t removed = utf8::code_point_index(text, std::min(rest_offset, text.size()));
  std::vector<core::TextSpan> out;
  out.reserve(spans.size());
  for (const core::TextSpan& span : spans) {
    if (span.end <= removed || span.end <= span.start) continue;
    core::TextSpan moved = span;
    // A span that straddles the cut keeps only its body part: with 2 characters removed, 1..5
    // becomes 0..3.
    moved.start = std::max(span.start, removed) - removed;
    moved.end = span.end - removed;
    out.push_back(std::move(moved));
  }
  return out;
}

// `props.drop_cap` must be set, as it is read for the weight; the caller has checked it by then.
LineLayout initial_line(const core::ParagraphNode& paragraph, const DropCapFit& fit,
                        std::string_view face_name, const ParagraphProperties& props, bool rtl) {
  LineLayout line;
  line.paragraph_id = paragraph.id;
  line.glyphs = fit.glyphs;
  line.text = fit.text;
  line.fonts = {fit.face_name};
  line.colors = {props.color};
  VisualRun run;
  run.text = fit.text;
  run.font_family = std::string(face_name);
  run.font_size_pt = fit.font_size;
  run.font_weight = std::max(props.drop_cap->font_weight, kMinInitialWeight);
  run.color = props.color;
  run.color_css = core::color_to_css(props.color);
  line.visual_runs = {std::move(run)};
  line.line_index = 0;
  line.baseline_y = fit.baseline;
  line.height = fit.frame.height;
  line.width = fit.frame.width;
  line.x_offset = fit.frame.x;
  line.is_rtl = rtl;
  line.is_drop_cap = true;
  return line;
}

// The initial and its box moved from the measure's left edge by `dx`.
void shift_fit(DropCapFit& fit, float dx) {
  // Only x changes, so the vertical extent that decides which lines are narrowed stays as fitted.
  for (PositionedGlyph& g : fit.glyphs) g.x += dx;
  fit.ink.x += dx;
  fit.frame.x += dx;
  fit.exclusion.x += dx;
}

}  // namespace

LineShape drop_cap_line_shape(const LineShape& shape, float line_height, const DropCapExclusion& e,
                              bool rtl) {
  const float top = e.y - e.margin;
  const float bottom = e.y + e.height + e.margin;
  const float room = e.width + 2 * e.margin;
  LineShape out = shape;
  // Existing entries are kept even when there are more than the minimum.
  const std::size_t count = std::max(shape.widths.size(), kMinNarrowedLines);
  out.widths.resize(count);
  out.indents.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    float width = shape_width(shape, k);
    float indent = shape_indent(shape, k);
    const float line_top = static_cast<float>(k) * line_height;
    if (bottom > line_top && line_top + line_height > top) {
      // The floor keeps the width positive, since the line breaker rejects a shape with a zero or
      // negative width.
      width = std::max(width - room, kMinBesideWidth);
      // In right-to-left text the initial takes its room at the right, so the left edge stays and
      // only the width shrinks.
      if (!rtl) indent += room;
    }
    out.widths[k] = width;
    out.indents[k] = indent;
  }
  return out;
}

std::vector<LineLayout> layout_styled_paragraph(
    const FontStore& store, const TypographySettings* typography,
    const core::ParagraphNode& paragraph, const core::ParagraphStyle* style,
    std::string_view face_name, const LineShape& given_shape, float font_size, float line_height,
    std::vector<LineBreakTrace>* trace) {
  const ParagraphProperties props = resolve_paragraph_properties(paragraph, style);
  const LineShape shape = with_last_line_constraint(given_shape, props.last_line_constraint);
  const float initial_line_height = drop_cap_line_height(font_size, line_height);
  const bool rtl = paragraph_bidi_levels(paragraph.text).is_rtl;
  const FontChain chain = font_chain_for_family(store, face_name);

  // Both fallbacks use the shape before the paragraph indents are worked in, unlike the body
  // beside an initial.
  const auto plain = [&] {
    return layout_paragraph(chain, paragraph, style, shape, font_size, line_height, typography,
                            trace);
  };
  if (!props.drop_cap || !props.drop_cap->enabled) return plain();

  core::DropCapConfig config = *props.drop_cap;
  if (!config.font_family) config.font_family = std::string(face_name);
  // Taken before the indents are applied, because the attachments are placed against the whole
  // measure.
  const float first_width = shape.widths.empty() ? 0.0f : shape.widths.front();
  // The initial stands at the start of the first line, inside the indents.
  const LineShape indented = indented_line_shape(shape, props, rtl);
  std::optional<DropCapFit> fit = fit_drop_cap(
      paragraph.text, config, store, indented.widths.empty() ? 0.0f : indented.widths.front(),
      initial_line_height, rtl);
  if (!fit) return plain();
  // Only the indent added by the paragraph properties is applied: a first indent going from 10 to
  // 30 moves the initial by 20.
  if (const float lead = shape_indent(indented, 0) - shape_indent(shape, 0); lead != 0)
    shift_fit(*fit, lead);

  const LineShape body_shape =
      drop_cap_line_shape(indented, initial_line_height, fit->exclusion, rtl);
  // A copy, since the original text, id and attachments are still needed below.
  core::ParagraphNode body = paragraph;
  body.text = fit->rest;
  body.spans = rebase_spans(paragraph.spans, paragraph.text, fit->rest_offset);
  // The drop cap is removed from the patches here and from the style below, so that neither source
  // gives the body an initial of its own.
  std::erase_if(body.style_patches,
                [](const core::StylePatch& patch) { return patch.drop_cap.has_value(); });
  // The attachments are added once, around the whole paragraph.
  body.image.reset();
  body.ornament.reset();
  std::optional<core::ParagraphStyle> body_style;
  if (style) {
    body_style = *style;
    body_style->drop_cap.reset();
  }
  std::vector<LineBreakTrace> body_trace;
  // `InShape` says that the indents are already part of `body_shape`, so they must not be counted
  // twice.
  std::vector<LineLayout> body_lines =
      layout_paragraph_in_shape(chain, body, body_style ? &*body_style : nullptr, body_shape,
                                font_size, line_height, typography,
                                trace ? &body_trace : nullptr, ShapeIndents::InShape);

  std::vector<LineLayout> lines;
  lines.reserve(body_lines.size() + 3);
  lines.push_back(initial_line(paragraph, *fit, face_name, props, rtl));
  for (std::size_t i = 0; i < body_lines.size(); ++i) {
    LineLayout& line = body_lines[i];
    line.paragraph_id = paragraph.id;
    line.line_index = i + 1;
    // Clusters come back relative to the body text; adding the bytes before it makes them point
    // into the full paragraph again. With `rest_offset` 3, cluster 0 becomes 3.
    line.glyphs.transform(
        [&](PositionedGlyph& g) { g.cluster += static_cast<std::uint32_t>(fit->rest_offset); });
    lines.push_back(std::move(line));
  }
  add_attachment_lines(paragraph, first_width, rtl, lines);
  if (trace) {
    // The empty first entry stands for the initial, which no line breaking produced. Alignment
    // comes last because it needs the line count with the attachments included.
    trace->assign(1, LineBreakTrace{});
    trace->insert(trace->end(), body_trace.begin(), body_trace.end());
    align_trace_with_attachments(paragraph, lines.size(), *trace);
  }
  return lines;
}

}  // namespace vmr::typeset
