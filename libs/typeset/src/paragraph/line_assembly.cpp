#include "paragraph/line_assembly.hpp"

#include <algorithm>
#include <cmath>

#include "paragraph/justify.hpp"
#include "paragraph/optical_margins.hpp"
#include "vmr/typeset/shaping/bidi.hpp"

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
  bool bold;
  bool fallback;
};

std::string_view piece_family(const LineMaterial& m, const RunStyle& style) {
  return style.font_index < m.fonts.size() ? std::string_view(m.fonts[style.font_index])
                                           : kFallbackFace;
}

const core::Color& piece_color(const LineMaterial& m, const RunStyle& style) {
  return style.color_index < m.palette.size() ? m.palette[style.color_index] : m.paragraph_color;
}

std::string_view member_text(const LineMaterial& m, const Member& member) {
  const auto* box = std::get_if<Box>(&m.items[member.item]);
  return box ? box->text : std::string_view(" ");
}

// What one line's assembly works in, kept per thread so that its room is
// reused from line to line; a line longer than any real one (an unbroken
// hostile paragraph) gives its room back.
struct LineScratch {
  static constexpr std::size_t kKeptGlyphs = 4096;

  void release_if_large() {
    if (glyphs.capacity() <= kKeptGlyphs && members.capacity() <= kKeptGlyphs) return;
    *this = LineScratch{};
  }

  std::vector<Member> members;
  std::vector<std::size_t> run_lengths;  // text bytes of each visual run
  std::vector<std::uint8_t> levels;
  std::vector<std::size_t> order;
  std::vector<ShapedGlyph> glyphs;
  std::vector<GlyphStyle> styles;
};

LineScratch& line_scratch() {
  thread_local LineScratch scratch;
  return scratch;
}

// Members join the run before them when they share its weight, decoration
// and colour, and its face and size or are spaces. Each run's text is sized
// before it is written, so that no run holds more room than its text.
std::vector<VisualRun> visual_runs(const LineMaterial& m, std::span<const Member> members,
                                   std::vector<std::size_t>& run_lengths) {
  const auto joins = [&m](const RunStyle& last, const Member& member) {
    const RunStyle& style = m.run_styles[member.item];
    const bool is_glue = std::holds_alternative<Glue>(m.items[member.item]);
    // The line's font list holds each name once, so equal indexes into it
    // are equal families; only indexes past it need their names compared.
    const bool same_family =
        last.font_index == style.font_index || piece_family(m, last) == piece_family(m, style);
    const bool same_face = same_family && std::fabs(last.font_size - style.font_size) < 0.01f;
    const bool same_decoration =
        last.weight == style.weight && (last.underline != 0) == (style.underline != 0) &&
        (last.italic != 0) == (style.italic != 0) &&
        (last.color_index == style.color_index || piece_color(m, last) == piece_color(m, style));
    return same_decoration && (same_face || is_glue);
  };
  run_lengths.clear();
  const RunStyle* first_of_run = nullptr;
  for (const Member& member : members) {
    if (first_of_run == nullptr || !joins(*first_of_run, member)) {
      first_of_run = &m.run_styles[member.item];
      run_lengths.push_back(0);
    }
    run_lengths.back() += member_text(m, member).size();
  }

  std::vector<VisualRun> runs;
  runs.reserve(run_lengths.size());
  first_of_run = nullptr;
  for (const Member& member : members) {
    const RunStyle& style = m.run_styles[member.item];
    if (first_of_run == nullptr || !joins(*first_of_run, member)) {
      const RunStyle* before = first_of_run;
      first_of_run = &style;
      VisualRun& run = runs.emplace_back();
      run.font_family = std::string(piece_family(m, style));
      run.font_size_pt = style.font_size;
      run.font_weight = style.weight;
      run.underline = style.underline != 0;
      run.italic = style.italic != 0;
      run.color = piece_color(m, style);
      // Runs part at a change of face or weight far more often than of colour.
      run.color_css = before != nullptr && before->color_index == style.color_index
                          ? runs[runs.size() - 2].color_css
                          : core::color_to_css(run.color);
      run.text.reserve(run_lengths[runs.size() - 1]);
    }
    runs.back().text += member_text(m, member);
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
  out.fonts = m.fonts;
  out.colors = m.palette;

  LineScratch& scratch = line_scratch();
  std::vector<Member>& members = scratch.members;
  members.clear();
  const std::size_t end = std::min<std::size_t>(line.end, m.items.size());
  std::size_t text_size = 0;
  std::size_t glyph_count = 0;
  for (std::size_t i = line.start; i < end; ++i) {
    if (std::holds_alternative<Penalty>(m.items[i])) continue;
    if (const auto* glue = std::get_if<Glue>(&m.items[i]); glue && glue->stretch >= kLineBreakFill) continue;
    members.push_back({i, m.run_styles[i].is_rtl});
    text_size += member_text(m, members.back()).size();
    const auto* box = std::get_if<Box>(&m.items[i]);
    glyph_count += box ? box->glyphs.size() : 1;
  }

  out.visual_runs = visual_runs(m, members, scratch.run_lengths);
  out.text.reserve(text_size);
  for (const Member& member : members) out.text += member_text(m, member);

  std::vector<std::uint8_t>& levels = scratch.levels;
  levels.clear();
  for (const Member& member : members) levels.push_back(member.level);
  visual_order(levels, scratch.order);
  std::vector<ShapedGlyph>& glyphs = scratch.glyphs;
  std::vector<GlyphStyle>& styles = scratch.styles;
  glyphs.clear();
  styles.clear();
  glyphs.reserve(glyph_count);
  styles.reserve(glyph_count);
  for (const std::size_t at : scratch.order) {
    const std::size_t i = members[at].item;
    const RunStyle& rs = m.run_styles[i];
    const GlyphStyle style{rs.font_size,     rs.font_index,        rs.color_index,
                           rs.underline != 0, rs.italic != 0,       rs.weight >= kBoldWeight,
                           rs.fallback != 0};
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
  // A break may count on shrinking its spaces whatever the alignment: a
  // line wider than its measure is tightened to it.
  if (m.alignment != core::Alignment::Justified && advance_sum() > std::max(W + lp + rp, 1.0f)) {
    JustifiedLine tightened =
        justify_line(std::move(glyphs), std::max(W + lp + rp, 1.0f), m.font_size, false);
    glyphs = std::move(tightened.glyphs);
  }
  switch (m.alignment) {
    case core::Alignment::Justified:
      // A last line is set at its natural width unless that is wider than
      // the measure: then it is tightened like any other line.
      if (!is_last || advance_sum() > std::max(W + lp + rp, 1.0f)) {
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
    if (letter_extra > 0 && g.x_advance > 0 && is_dilatable_letter(g.ch)) p.dilation = letter_extra;
    if (g.ch != kNoCharacter) p.character = static_cast<char32_t>(g.ch);
    p.font_index = styles[i].font_index;
    p.color_index = styles[i].color_index;
    p.underline = styles[i].underline;
    p.italic = styles[i].italic;
    p.bold = styles[i].bold;
    p.fallback = styles[i].fallback;
    out.glyphs.push_back(p);
    pen += g.x_advance;
  }
  out.width = c;
  scratch.release_if_large();
  return out;
}

}  // namespace vmr::typeset
