#include "paragraph/paragraph_properties.hpp"

#include <algorithm>
#include <ranges>

namespace vmr::typeset {
namespace {

template <class T>
std::optional<T> from_patches(const core::ParagraphNode& paragraph, std::optional<T> core::StylePatch::*field) {
  for (const auto& patch : std::views::reverse(paragraph.style_patches))
    if (patch.*field) return patch.*field;
  return std::nullopt;
}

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
  return p;
}

LineShape with_last_line_constraint(LineShape shape, const std::optional<core::LastLineConstraintConfig>& config) {
  if (!config) return shape;
  if (has_last_line_constraints(shape)) return shape;
  shape.min_words = std::max<std::uint64_t>(config->min_words, 1);
  shape.min_width_pt = config->min_width_pt;
  shape.min_width_ratio = config->min_width_ratio;
  shape.last_line_max_ratio = 1.0f;
  shape.balance_slack = config->balance_slack;
  return shape;
}

}  // namespace vmr::typeset
