/*
 * Settles a paragraph's layout properties and fits a line shape to them.
 * resolve_paragraph_properties looks up each value on its own, so one property may come from a
 * patch and the next from the style. Its last_line_constraint is the kind of value
 * with_last_line_constraint takes, and its indents are what indented_line_shape reads. Both shape
 * functions hand back a new shape and leave the caller's untouched.
 */
#include "paragraph/paragraph_properties.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace vmr::typeset {
namespace {

// Searches from the back, so the first hit is the patch applied last. A patch that leaves the
// field unset is passed over: a later patch with only a colour does not hide an earlier one's
// alignment.
template <class T>
std::optional<T> from_patches(const core::ParagraphNode& paragraph, std::optional<T> core::StylePatch::*field) {
  for (const auto& patch : std::views::reverse(paragraph.style_patches))
    if (patch.*field) return patch.*field;
  return std::nullopt;
}

float indent_of(const core::ParagraphNode& paragraph, const core::ParagraphStyle* style,
                std::optional<float> core::StylePatch::*patch_field,
                float core::ParagraphStyle::*style_field) {
  float value = 0;
  if (const auto v = from_patches(paragraph, patch_field))
    value = *v;
  else if (style)
    value = style->*style_field;
  // A NaN or infinite indent counts as 0 and does not fall back: a NaN in a patch still hides the
  // style's 12.
  return std::isfinite(value) ? value : 0.0f;
}

// Indents never squeeze a line below this width (nor widen a narrower one).
constexpr float kMinIndentedWidth = 20.0f;

}  // namespace

ParagraphProperties resolve_paragraph_properties(const core::ParagraphNode& paragraph,
                                                 const core::ParagraphStyle* style) {
  using core::StylePatch;
  ParagraphProperties p;
  p.optical_margin = from_patches(paragraph, &StylePatch::optical_margin);
  if (!p.optical_margin && style) p.optical_margin = style->optical_margin;
  p.last_line_constraint = from_patches(paragraph, &StylePatch::last_line_constraint);
  if (!p.last_line_constraint && style) p.last_line_constraint = style->last_line_constraint;
  p.drop_cap = from_patches(paragraph, &StylePatch::drop_cap);
  if (!p.drop_cap && style) p.drop_cap = style->drop_cap;
  if (const auto a = from_patches(paragraph, &StylePatch::alignment))
    p.alignment = *a;
  else if (style)
    p.alignment = style->alignment;
  if (const auto c = from_patches(paragraph, &StylePatch::color))
    p.color = *c;
  else if (style)
    p.color = style->color;
  if (const auto w = from_patches(paragraph, &StylePatch::font_weight))
    p.weight = *w;
  else if (style)
    p.weight = style->font_weight;
  p.indent_start =
      indent_of(paragraph, style, &StylePatch::indent_start_pt, &core::ParagraphStyle::indent_start_pt);
  p.indent_end =
      indent_of(paragraph, style, &StylePatch::indent_end_pt, &core::ParagraphStyle::indent_end_pt);
  p.first_line_indent = indent_of(paragraph, style, &StylePatch::first_line_indent_pt,
                                  &core::ParagraphStyle::first_line_indent_pt);
  return p;
}

LineShape with_last_line_constraint(LineShape shape, const std::optional<core::LastLineConstraintConfig>& config) {
  if (!config) return shape;
  // A shape with constraints of its own keeps them whole; the two sets are never mixed field by
  // field.
  if (has_last_line_constraints(shape)) return shape;
  shape.min_words = std::max<std::uint64_t>(config->min_words, 1);
  shape.min_width_pt = config->min_width_pt;
  shape.min_width_ratio = config->min_width_ratio;
  shape.last_line_max_ratio = 1.0f;
  shape.balance_slack = config->balance_slack;
  return shape;
}

LineShape indented_line_shape(const LineShape& shape, const ParagraphProperties& props, bool rtl) {
  const float start = props.indent_start;
  const float end = props.indent_end;
  const float first = props.first_line_indent;
  if (start == 0 && end == 0 && first == 0) return shape;
  LineShape out = shape;
  // A first-line indent gives the first line an entry of its own; the lines
  // after it keep taking the last entry.
  const std::size_t own_first = first != 0 && shape.repeat_last ? 2 : 1;
  // With one repeating width of 300 and a first-line indent of 12, count is 2: entry 0 loses the
  // 12, entry 1 serves the later lines. An empty shape still gets one entry.
  const std::size_t count = std::max(shape.widths.size(), own_first);
  out.widths.resize(count);
  out.indents.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Reads from `shape`, since entries that resize added to `out` hold no measure yet.
    const float width = shape_width(shape, k);
    const float lead = start + (k == 0 ? first : 0.0f);
    // Width 100 with lead 60 and end 30 would leave 10 and is held at 20; a width of 15 is held at
    // 15.
    out.widths[k] = std::max(width - lead - end, std::min(width, kMinIndentedWidth));
    // Indents count from the left edge, so a right-to-left line moves by its end indent and its
    // lead shows only as lost width.
    out.indents[k] = shape_indent(shape, k) + (rtl ? end : lead);
  }
  return out;
}

}  // namespace vmr::typeset
