/*
 * Turns one chosen line break into a LineLayout: styled text runs in logical order and positioned
 * glyphs in visual order. assemble_line first collects the boxes and glue between the break's
 * bounds and derives the runs and the plain text from them. It then reorders the same members by
 * bidi level and joins their shaped glyphs, keeping an array of styles index for index beside
 * them. Alignment fixes the starting pen, justifying where needed, and a last pass walks the pen
 * across the glyphs.
 */
#include "line_assembly.hpp"

#include <algorithm>
#include <cmath>

#include "vmr/typeset/bidi.hpp"
#include "vmr/typeset/justify.hpp"
#include "vmr/typeset/optical_margins.hpp"

namespace vmr::typeset {
namespace {

constexpr std::string_view kFallbackFace = "Frank Ruhl Libre";

struct Member {
  std::size_t item;
  std::uint8_t level;
};

// The style a glyph takes from its item.
struct GlyphStyle {
  float size;
  std::uint16_t font_index;
  std::uint16_t color_index;
  bool underline;
  bool italic;
};

VisualRun piece_look(const LineMaterial& m, const RunStyle& style) {
  VisualRun run;
  run.font_family =
      style.font_index < m.fonts.size() ? m.fonts[style.font_index] : std::string(kFallbackFace);
  run.font_size_pt = style.font_size;
  run.font_weight = style.weight;
  run.underline = style.underline != 0;
  run.italic = style.italic != 0;
  run.color =
      style.color_index < m.palette.size() ? m.palette[style.color_index] : m.paragraph_color;
  return run;
}

bool same_decoration(const VisualRun& a, const VisualRun& b) {
  return a.font_weight == b.font_weight && a.underline == b.underline && a.italic == b.italic &&
         a.color == b.color;
}

// Pieces arrive in logical order and are compared with the run just before them. Glue joins that
// run even in another face or size, as long as weight, underline, italic and colour agree, so a
// space does not split the text. The run keeps the face of its first piece, and a following box is
// compared with that face. Sizes 12 and 12.005 count as equal; 12 and 12.02 do not.
std::vector<VisualRun> visual_runs(const LineMaterial& m, std::span<const Member> members) {
  std::vector<VisualRun> runs;
  for (const Member& member : members) {
    const KnuthPlassItem& item = m.items[member.item];
    const bool is_glue = std::holds_alternative<Glue>(item);
    VisualRun piece = piece_look(m, m.run_styles[member.item]);
    const std::string_view text =
        is_glue ? std::string_view(" ") : std::string_view(std::get<Box>(item).text);
    if (!runs.empty()) {
      VisualRun& last = runs.back();
      const bool same_face = last.font_family == piece.font_family &&
                             std::fabs(last.font_size_pt - piece.font_size_pt) < 0.01f;
      if (same_decoration(last, piece) && (same_face || is_glue)) {
        last.text += text;
        continue;
      }
    }
    piece.text = std::string(text);
    piece.color_css = core::color_to_css(piece.color);
    runs.push_back(std::move(piece));
  }
  return runs;
}

}  // namespace

LineLayout assemble_line(const LineMaterial& m, const LineBreak& line, std::size_t line_index,
                         bool is_last, LineBreakTrace* trace) {
  LineLayout out;
  out.paragraph_id = m.paragraph_id;
  out.line_index = line_index;
  out.baseline_y = static_cast<float>(line_index + 1) * m.line_height;
  out.height = m.line_height;
  out.x_offset = line.indent;
  out.is_rtl = m.is_rtl;
  out.fonts = {m.fonts.begin(), m.fonts.end()};
  out.colors = {m.palette.begin(), m.palette.end()};

  std::vector<Member> members;
  const std::size_t end = std::min<std::size_t>(line.end, m.items.size());
  // Penalties add neither text nor glyphs. run_styles is read with the item's own index, so it has
  // to run parallel to items.
  for (std::size_t i = line.start; i < end; ++i)
    if (!std::holds_alternative<Penalty>(m.items[i]))
      members.push_back({i, m.run_styles[i].is_rtl});

  out.visual_runs = visual_runs(m, members);
  for (const Member& member : members) {
    const auto* box = std::get_if<Box>(&m.items[member.item]);
    out.text += box ? std::string_view(box->text) : std::string_view(" ");
  }

  std::vector<std::uint8_t> levels;
  levels.reserve(members.size());
  for (const Member& member : members) levels.push_back(member.level);
  std::vector<ShapedGlyph> glyphs;
  std::vector<GlyphStyle> styles;
  // Both branches must grow glyphs and styles by the same count, because the final loop finds a
  // glyph's style by its index. For the same reason justify_line has to hand the glyphs back in
  // the same number and order.
  for (const std::size_t at : visual_order(levels)) {
    const std::size_t i = members[at].item;
    const RunStyle& rs = m.run_styles[i];
    const GlyphStyle style{rs.font_size, rs.font_index, rs.color_index, rs.underline != 0,
                           rs.italic != 0};
    if (const auto* box = std::get_if<Box>(&m.items[i])) {
      glyphs.insert(glyphs.end(), box->glyphs.begin(), box->glyphs.end());
      styles.insert(styles.end(), box->glyphs.size(), style);
    } else {
      ShapedGlyph space;
      space.ch = 32;
      space.glyph_id = m.space_glyph;
      space.cluster = rs.offset;
      space.x_advance = m.space_width;
      glyphs.push_back(space);
      styles.push_back(style);
    }
  }

  float lp = 0, rp = 0;
  if (m.optical_margin != nullptr) {
    const MarginProtrusion p = optical_margin_protrusion(glyphs, m.font_size, *m.optical_margin);
    lp = p.left;
    rp = p.right;
  }

  // Holds glyphs by reference, so a call after justification sums the new advances.
  const auto advance_sum = [&glyphs] {
    float c = 0;
    for (const auto& g : glyphs) c += g.x_advance;
    return c;
  };
  const float W = line.line_width;
  const float I = line.indent;
  float pen = 0;
  float c = 0;
  float letter_extra = 0;  // what widening added to each dilatable letter
  switch (m.alignment) {
    case core::Alignment::Justified:
      // A last line is set at its natural width unless that is wider than
      // the measure: then it is tightened like any other line.
      if (!is_last || advance_sum() > std::max(W + lp + rp, 1.0f)) {
        // The measure grows by both protrusions while the pen starts lp further left. With W 300,
        // I 0, lp 2 and rp 1 the line is set to 303 and runs from -2 to 301.
        JustifiedLine justified =
            justify_line(std::move(glyphs), std::max(W + lp + rp, 1.0f), m.font_size, false);
        glyphs = std::move(justified.glyphs);
        if (justified.mode == 1) letter_extra = justified.letter_extra;
        if (trace) {
          trace->justification_mode = justified.mode;
          trace->letter_extra = justified.letter_extra;
        }
        c = advance_sum();
        pen = I - lp;
      } else {
        c = advance_sum();
        // A last right-to-left line keeps its natural width and ends at the right: with W 300, c
        // 200 and I 0 it starts at 100 + rp.
        pen = m.is_rtl ? rp + I + (c <= W ? W - c : 0.0f) : I - lp;
      }
      break;
    case core::Alignment::Right:
      c = advance_sum();
      pen = rp + I + std::max(W - c, 0.0f);
      break;
    case core::Alignment::Left:
      c = advance_sum();
      pen = I - lp;
      break;
    case core::Alignment::Center:
      c = advance_sum();
      // The share is not clamped, so a line wider than the measure overhangs both sides equally,
      // protrusion aside.
      pen = (rp - lp) / 2 + I + (W - c) / 2;
      break;
  }

  out.glyphs.reserve(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const ShapedGlyph& g = glyphs[i];
    PositionedGlyph p;
    p.glyph_id = g.glyph_id;
    p.cluster = g.cluster;
    p.x = pen + g.x_offset;
    p.y = g.y_offset;
    p.width = g.x_advance;
    p.height = styles[i].size;
    // letter_extra stays 0 unless justification reported mode 1. Glyphs without an advance take no
    // dilation.
    if (letter_extra > 0 && g.x_advance > 0 && is_dilatable_letter(g.ch)) p.dilation = letter_extra;
    if (g.ch != kNoCharacter) p.character = static_cast<char32_t>(g.ch);
    p.font_index = styles[i].font_index;
    p.color_index = styles[i].color_index;
    p.underline = styles[i].underline;
    p.italic = styles[i].italic;
    out.glyphs.push_back(p);
    // x_offset moves the one glyph and is not carried on; the pen advances by x_advance alone.
    pen += g.x_advance;
  }
  out.width = c;
  return out;
}

}  // namespace vmr::typeset
