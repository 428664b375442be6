/*
 * Sizes and places a paragraph's drop cap. The opening letters are split off and shaped in one
 * face, their ink is measured, and they are shaped once more at a smaller size if they do not fit;
 * the glyphs are then set in a box as tall as the lines beside it. Measures run downwards, first
 * from the baseline for ink, then from the box's top in the result. The remaining text and its
 * offset go back with the fit.
 */
#include "vmr/typeset/paragraph/drop_cap_fit.hpp"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "records/unicode_space.hpp"
#include "vmr/typeset/shaping/run_features.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace vmr::typeset {
namespace {

constexpr float kAscentEm = 0.78f;
constexpr float kDescentEm = 0.22f;
constexpr float kMinSize = 16.0f;
// The floor when shrinking, which holds even if the letters are then still too wide; kMinSize
// limits just a size derived from the line height.
constexpr float kMinShrunkSize = 8.0f;
constexpr std::uint16_t kMinWeight = 700;

// lo <= hi for finite inputs; never undefined when they are not.
float clamp_between(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

bool finite(const InkBounds& b) {
  return std::isfinite(b.x_min) && std::isfinite(b.x_max) && std::isfinite(b.y_min) && std::isfinite(b.y_max);
}

// Run, face and ink belong to one size, so they are replaced together when the size changes.
struct SetLetters {
  ShapedRun run;
  std::string face_name;
  InkBounds ink;
};

// Names the face the shaper reports as used, falling back to the resolved name when that is
// neither the primary nor a listed fallback.
std::string used_face_name(const FontChain& chain, const FaceUsed& used, const std::string& resolved) {
  if (used.kind == FaceUsed::Kind::Primary && chain.primary) return chain.primary->face->name;
  if (used.kind == FaceUsed::Kind::Fallback && used.fallback_index < chain.fallbacks.size())
    return chain.fallbacks[used.fallback_index].face->name;
  return resolved;
}

SetLetters set_letters(const FontStore& store, const FontChain& chain, const std::string& resolved,
                       std::string_view letters, float size, bool rtl, std::span<const FeatureRequest> features) {
  SetLetters out;
  out.run = shape_or_estimate_run_in_one_face(chain, letters, size, rtl, features);
  out.face_name = used_face_name(chain, out.run.face_used, resolved);
  // The ink must be read from the face that shaped the run, since glyph ids mean nothing in
  // another face.
  const SharedFace face = lookup_face(store, out.face_name);
  out.ink = run_ink_bounds(out.run.glyphs, out.run.width, size, face ? face->shaping.get() : nullptr);
  return out;
}

}  // namespace

InkBounds run_ink_bounds(std::span<const ShapedGlyph> glyphs, float run_width, float font_size,
                         const ShapingFace* face) {
  const InkBounds empty{0, run_width, -kAscentEm * font_size, kDescentEm * font_size};
  if (glyphs.empty()) return empty;
  // Without a face the scale goes unused, because each glyph then takes the estimated box.
  const float upem = face && face->units_per_em() > 0 ? static_cast<float>(face->units_per_em()) : 1.0f;
  const float scale = font_size / upem;
  InkBounds b{INFINITY, -INFINITY, INFINITY, -INFINITY};
  float pen = 0;
  for (const ShapedGlyph& g : glyphs) {
    const float origin = pen + g.x_offset;
    hb_glyph_extents_t ext{};
    // A glyph with no extents, such as a space, is measured by the estimated em box instead.
    const bool outlined = face && hb_font_get_glyph_extents(face->font(), g.glyph_id, &ext) &&
                          (ext.width != 0 || ext.height != 0);
    float left, right, top, bottom;
    if (outlined) {
      // HarfBuzz's extents grow upwards: y_bearing is the top, height negative.
      left = origin + static_cast<float>(ext.x_bearing) * scale;
      right = origin + static_cast<float>(ext.x_bearing + ext.width) * scale;
      // The sign flips because y grows downwards here: at size 50 with 1000 units per em, a
      // bearing of 700 gives a top of -35.
      top = -g.y_offset - static_cast<float>(ext.y_bearing) * scale;
      bottom = -g.y_offset - static_cast<float>(ext.y_bearing + ext.height) * scale;
      if (left > right) std::swap(left, right);
    } else {
      left = origin;
      // At least a quarter em wide, so that a glyph without advance still takes up room.
      right = origin + std::max(g.x_advance, 0.25f * font_size);
      top = -g.y_offset - kAscentEm * font_size;
      bottom = kDescentEm * font_size - g.y_offset;
    }
    b.x_min = std::min(b.x_min, left);
    b.x_max = std::max(b.x_max, right);
    b.y_min = std::min(b.y_min, top);
    b.y_max = std::max(b.y_max, bottom);
    pen += g.x_advance;
  }
  return finite(b) ? b : empty;
}

std::optional<DropCapFit> fit_drop_cap(std::string_view text, const core::DropCapConfig& config,
                                       const FontStore& store, float available_width, float line_height, bool rtl) {
  // Written as a negation so that a NaN width is refused too.
  if (!config.enabled || !(available_width > 0) || trim_white_space(text).empty()) return std::nullopt;
  DropCapSplit split = split_drop_cap_text(text, config);
  if (split.text.empty()) return std::nullopt;

  const std::string family = config.font_family.value_or(std::string(kDefaultFamily));
  const float lines = static_cast<float>(std::max<std::size_t>(config.lines, 1));
  // An explicit size that cannot be set is ignored rather than shaped.
  const bool explicit_size = config.font_size_pt && std::isfinite(*config.font_size_pt) && *config.font_size_pt > 0;
  // Three lines of 14 points give 2.85 * 14 = 39.9.
  float size = explicit_size ? *config.font_size_pt : std::max((lines - 0.15f) * line_height, kMinSize);
  const std::uint16_t weight = std::max(config.font_weight, kMinWeight);

  const std::string resolved = resolve_face_for_weight(store, family, weight);
  const FontChain chain = font_chain_for_family(store, resolved);
  const std::vector<FeatureRequest> features = typography_features(TypographySettings{}, split.text);
  SetLetters set = set_letters(store, chain, resolved, split.text, size, rtl, features);

  const float span = std::max(line_height, 1.0f) * lines;
  const float margin = std::max(config.margin_pt, 0.0f);
  {
    const InkBounds& ink = set.ink;
    const float ink_height = std::max(ink.y_max - ink.y_min, 1.0f);
    const float ink_width = std::max(std::max(ink.x_max, set.run.width) - std::min(ink.x_min, 0.0f), 1.0f);
    // Keeps 24 points free for the text beside the cap, but grants the letters at least 20 even in
    // a very narrow column.
    const float room = std::max(available_width - margin - 24.0f, 20.0f);
    // An explicit size is not reduced for its height, just for its width. For a derived one, ink
    // 44 high against three lines of 14 gives 39.48 / 44, about 0.9, and the size drops from 39.9
    // to about 35.8.
    const float height_factor = !explicit_size && 0.94f * span < ink_height ? 0.94f * span / ink_height : 1.0f;
    const float width_factor = room < ink_width ? room / ink_width : 1.0f;
    const float factor = std::min(height_factor, width_factor);
    // A reduction of half a percent or less is not worth a second shaping.
    if (factor < 0.995f) {
      size = std::max(size * factor, kMinShrunkSize);
      set = set_letters(store, chain, resolved, split.text, size, rtl, features);
    }
  }

  const InkBounds& ink = set.ink;
  const float run_width = set.run.width;
  // Ink that reaches left of the pen's start; the pen is moved right by this much to keep it
  // inside the box.
  const float overhang = std::max(-ink.x_min, 0.0f);
  const float right_extent = std::max(ink.x_max, run_width);
  const float box_width = std::min(std::max(right_extent + overhang, run_width) + margin, available_width);
  const float box_x = rtl ? std::max(available_width - box_width, 0.0f) : 0.0f;
  // The margin lies on the side of the text: left of the letters in right-to-left text, right of
  // them otherwise. With 200 available, a box of 40, a margin of 4 and no overhang, the pen starts
  // at 164.
  const float pen_start = rtl ? overhang + margin + box_x : overhang;

  const float lowest = std::max(span - std::max(ink.y_max, 0.0f), 0.0f);
  // Capped by `lowest`, so the range below is in order even when the ink is taller than the box;
  // its foot then wins over its top.
  const float highest = std::min(std::max(-ink.y_min, 0.0f), lowest);
  // Aims for 42 - 3.08 = 38.92 in a box of three 14-point lines; ink reaching 5 below the baseline
  // pulls it up to 37.
  const float baseline = clamp_between(span - kDescentEm * line_height, highest, lowest);

  DropCapFit fit;
  fit.glyphs.reserve(set.run.glyphs.size());
  float pen = pen_start;
  for (const ShapedGlyph& g : set.run.glyphs) {
    PositionedGlyph p;
    p.glyph_id = g.glyph_id;
    // Shaping saw just the split-off letters, so clusters are shifted to count from the start of
    // the whole text.
    p.cluster = g.cluster + static_cast<std::uint32_t>(split.drop_offset);
    p.x = pen + g.x_offset;
    p.y = g.y_offset;
    p.width = g.x_advance;
    p.height = size;
    if (g.ch != kNoCharacter) p.character = static_cast<char32_t>(g.ch);
    fit.glyphs.push_back(p);
    pen += g.x_advance;
  }

  // Each edge is limited by the one before it, so the ink rectangle stays inside the box and
  // cannot turn inside out.
  const float left = clamp_between(ink.x_min + pen_start, box_x, box_x + box_width);
  const float right = clamp_between(right_extent + pen_start, left, box_x + box_width);
  const float top = clamp_between(ink.y_min + baseline, 0.0f, span);
  const float bottom = clamp_between(ink.y_max + baseline, top, span);

  fit.text = std::move(split.text);
  fit.rest = std::move(split.rest);
  fit.face_name = std::move(set.face_name);
  fit.drop_offset = split.drop_offset;
  fit.rest_offset = split.rest_offset;
  fit.ink = {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
  fit.frame = {box_x, 0.0f, box_width, span};
  fit.font_size = size;
  fit.baseline = baseline;
  fit.exclusion = {box_x, 0.0f, box_width, span, 0.0f};
  return fit;
}

}  // namespace vmr::typeset
