#include "page_content.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "content_ops.hpp"
#include "line_words.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/pdf/color_conversion.hpp"
#include "vmr/pdf/ornament.hpp"
#include "vmr/typeset/shaping/bidi.hpp"

namespace vmr::pdf {
namespace {

const core::Color kBlack = core::DeviceCmyk{0, 0, 0, 1};

bool drawable_size(float size) {
  return std::isfinite(size) && size > 0;
}

// Not a number, or infinite: 1; otherwise limited to 0..1.
float spot_tint(float tint) {
  return std::isfinite(tint) ? std::clamp(tint, 0.0f, 1.0f) : 1.0f;
}

// max(v, 1), a NaN counting as 1.
float at_least_one(float v) {
  return std::isnan(v) ? 1.0f : std::max(v, 1.0f);
}

void write_color(std::string& out, const core::Color& color, OutputCondition condition,
                 const SpotColorTable& spots, bool stroke) {
  if (const auto* spot = std::get_if<core::Spot>(&color)) {
    if (const auto it = spots.find(spot->name); it != spots.end()) {
      append_name(out, it->second.resource_name);
      out += stroke ? " CS\n" : " cs\n";
      op(out, {spot_tint(spot->tint)}, stroke ? "SCN" : "scn");
      return;
    }
  }
  const Cmyk v = color_to_cmyk(color, condition);
  op(out, {v.c, v.m, v.y, v.k}, stroke ? "K" : "k");
}

void append_code(std::string& out, std::uint32_t new_id) {
  out += static_cast<char>((new_id >> 8) & 0xFF);
  out += static_cast<char>(new_id & 0xFF);
}

struct UnderlineSegment {
  float x0, x1, y, thickness;
  core::Color color;
};

// How the page's browser draws a style that the face lacks, drawn the same
// way here: an italic asked of an upright face is slanted by a quarter of the
// height (about 14 degrees), and a weight of kBoldWeight or more asked of a
// lighter face is emboldened by stroking the outline with the fill, the
// stroke's width a share of the size that falls from 1/24 at 9 px to 1/32 at
// 36 px. A glyph with neither is drawn plainly.
struct SyntheticStyle {
  float slant = 0;
  float stroke = 0;  // line width, points; 0 draws no stroke

  friend bool operator==(const SyntheticStyle&, const SyntheticStyle&) = default;
};

constexpr float kSyntheticSlant = 0.25f;

float synthetic_stroke(float size) {
  const float px = size * 96.0f / 72.0f;
  const float t = std::clamp((px - 9.0f) / 27.0f, 0.0f, 1.0f);
  return size * (1.0f / 24.0f + t * (1.0f / 32.0f - 1.0f / 24.0f));
}

SyntheticStyle synthetic_style(const typeset::PositionedGlyph& g, const PdfFontResource& font) {
  SyntheticStyle s;
  if (g.italic && !font.face_is_italic) s.slant = kSyntheticSlant;
  if (g.bold && !font.face_is_bold) s.stroke = synthetic_stroke(g.height);
  return s;
}

// The pending TJ array: numbers and strings of two-byte glyph codes. The
// elements are written as they come into one buffer, a string once the
// element after it (or the flush) shows it complete, since its form depends
// on all of its bytes; the buffers keep their room from line to line.
class TextArray {
 public:
  void number(float v) {
    close_string();
    if (!elements_.empty()) elements_ += ' ';
    append_real(elements_, v);
  }
  void code(std::uint32_t new_id) { append_code(string_, new_id); }
  void flush(std::string& out) {
    close_string();
    if (elements_.empty()) return;
    out += '[';
    out += elements_;
    out += "] TJ\n";
    elements_.clear();
  }

 private:
  void close_string() {
    if (string_.empty()) return;
    if (!elements_.empty()) elements_ += ' ';
    append_byte_string(elements_, string_);
    string_.clear();
  }

  std::string elements_;  // the elements written so far, separated by spaces
  std::string string_;    // the codes of the string being made
};

// Where a drawn glyph comes from: its font resource, source and subset ids.
struct DrawnGlyph {
  std::size_t position;
  std::uint32_t old_id, new_id;
};

// Glyphs [first, end) of a line drawn as the text of one or more words.
struct Span {
  std::size_t first, end;
  std::string_view text;
  const LineWord* first_word;  // the span's first word in drawing order
};

// One text line's drawing state.
struct LineState {
  LineState(const typeset::FrameLayout& f, const typeset::LineLayout& l, float b)
      : frame(f), line(l), baseline(b) {}
  const typeset::FrameLayout& frame;
  const typeset::LineLayout& line;
  float baseline;
  std::optional<std::pair<std::size_t, float>> font;  // resource position and size
  float rise = 0;
  bool matrix_set = false;
  float pen = 0;  // where the next glyph stands without adjustment
  SyntheticStyle synthetic;
  std::optional<core::Color> stroke;  // the stroke colour while emboldening
  TextArray tj;
  std::vector<UnderlineSegment> underlines;
};

class PageWriter {
 public:
  PageWriter(const typeset::PageLayout& page, const PageBoxes& boxes,
             const PageContentContext& context)
      : page_(page),
        ctx_(context),
        ox_(boxes.trim[0]),
        oy_(boxes.trim[1]),
        height_(page.dimensions.height) {
    out_.reserve(1024);
  }

  std::string run(const PageBoxes& boxes) {
    if (ctx_.crop_marks) draw_crop_marks(boxes.trim, out_);
    if (ctx_.registration_marks) draw_registration_marks(boxes.trim, out_);
    if (!page_.is_blank) {
      op(out_, {0, 0, 0, 1}, "k");
      draw_note_separator_rules(page_, ox_, oy_, height_, out_);
      draw_column_rules(page_, ox_, oy_, height_, out_);
      for (const typeset::FrameLayout& frame : page_.frames)
        for (const typeset::LineLayout& line : frame.lines) {
          if (line.glyphs.empty())
            text_without_glyphs(frame, line);
          else
            text_line(frame, line);
        }
      if (ctx_.page_numbers) folio();
      images();
      ornaments();
    }
    if (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  const PdfFontResource& font(std::size_t position) const { return (*ctx_.fonts)[position]; }

  std::optional<std::size_t> fallback_record() const { return ctx_.usage->custom_slot; }

  // The subset id of a source glyph, or nullopt when the glyph is not in it.
  std::optional<std::uint32_t> new_id(std::size_t position, std::uint32_t old_id) const {
    return font(position).subset_id(old_id);
  }

  float advance_units(std::size_t position, std::uint32_t id, float missing) const {
    const auto& widths = font(position).widths;
    return id < widths.size() ? widths[id] : missing;
  }

  void set_fill(const core::Color& color) {
    if (core::color_equals(color, fill_)) return;
    write_color_operators(out_, color, ctx_.condition, *ctx_.spots);
    fill_ = color;
  }

  float baseline(const typeset::FrameLayout& frame, const typeset::LineLayout& line) const {
    return height_ - (frame.rect.y + line.baseline_y) + oy_;
  }

  // Where glyph i is drawn from, or nullopt when it is left out.
  std::optional<DrawnGlyph> resolve(const typeset::LineLayout& line,
                                    const std::vector<std::size_t>& resolved,
                                    const typeset::PositionedGlyph& g) const {
    std::size_t position = 0;
    std::uint32_t old_id = g.glyph_id;
    if (line.fonts.empty()) {
      if (!fallback_record()) return std::nullopt;
      position = *fallback_record();
    } else if (g.font_index < resolved.size()) {
      position = resolved[g.font_index];
    } else {
      if (!g.character || !fallback_record()) return std::nullopt;
      old_id = fallback_glyph(*ctx_.fallback_cmap, *g.character);
      if (old_id == 0) return std::nullopt;
      position = *fallback_record();
    }
    const auto id = new_id(position, old_id);
    if (!id || !drawable_size(g.height)) return std::nullopt;
    return DrawnGlyph{position, old_id, *id};
  }

  // Whether a reader gets the word back from its glyphs alone: each glyph is
  // drawn and maps to its own character, none is a mark (marks are drawn
  // apart from their letter), and the characters run in the word's order,
  // left to right, or right to left for a word without left-to-right
  // letters and without mirrored characters (drawn as their mirror image).
  bool reads_back(const LineWord& word) {
    chars_.clear();
    for (std::size_t i = word.first; i < word.end; ++i) {
      const typeset::PositionedGlyph& g = glyphs_[i];
      const std::optional<DrawnGlyph>& d = drawn_[i];
      if (!d || !g.character) return false;
      const PdfFontUsage& usage = ctx_.usage->usages[d->position];
      if (usage.used_glyphs[d->old_id] == kGlyphDrawsCluster ||
          usage.glyph_unicode[d->old_id] != *g.character)
        return false;
      const std::int8_t type = u_charType(static_cast<UChar32>(*g.character));
      if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
        return false;
      chars_.push_back(*g.character);
    }
    bool left_to_right = false, right_to_left = false, mirrored = false;
    bool forward = true, backward = true;
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < word.text.size(); ++n) {
      const auto d = utf8::decode(word.text, pos);
      pos += d.length;
      if (n >= chars_.size()) return false;
      const auto c = static_cast<UChar32>(d.code_point);
      const UCharDirection direction = u_charDirection(c);
      left_to_right = left_to_right || direction == U_LEFT_TO_RIGHT;
      right_to_left =
          right_to_left || direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
      mirrored = mirrored || u_isMirrored(c);
      forward = forward && chars_[n] == d.code_point;
      backward = backward && chars_[chars_.size() - 1 - n] == d.code_point;
    }
    if (n != chars_.size() || n == 0) return false;
    return (forward && !right_to_left) || (backward && !left_to_right && !mirrored);
  }

  // "/Span<</ActualText(...)>>BDC": what extraction, search and screen
  // readers take instead of the glyphs up to the matching EMC.
  void begin_actual_text(std::string_view text) {
    out_ += "/Span<</ActualText";
    append_utf16_literal(out_, text);
    out_ += ">>BDC\n";
  }

  // The spans of a line, in drawing order. Neighbouring words that both need
  // their text, and are neighbours in reading order too, share one span with
  // the text between them (their space included): most words of pointed text
  // need a span, and a span a word would cost a third of the file again. A
  // word that opens with punctuation, such as a parenthesis, keeps a span of
  // its own: readers that lay a right-to-left span out section by section
  // would move the mark to the front of the whole run.
  static bool opens_with_letter(std::string_view text) {
    const UCharDirection d = u_charDirection(static_cast<UChar32>(utf8::decode(text, 0).code_point));
    return d == U_LEFT_TO_RIGHT || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
  }

  void find_spans() {
    spans_.clear();
    const LineWord* last = nullptr;  // the last word of the last span
    int step = 0;                    // its run's direction in reading order: +1, -1, 0 unknown
    for (const LineWord& word : words_.words()) {
      if (word.text.empty() || reads_back(word)) {
        last = nullptr;
        continue;
      }
      if (!opens_with_letter(word.text)) {
        spans_.push_back({word.first, word.end, word.text, &word});
        last = nullptr;
        continue;
      }
      const int next = last == nullptr ? 0 : static_cast<int>(word.logical) - static_cast<int>(last->logical);
      if (last != nullptr && (next == 1 || next == -1) && (step == 0 || step == next)) {
        Span& span = spans_.back();
        span.end = word.end;
        const LineWord& first = next == 1 ? *span.first_word : word;
        const LineWord& end = next == 1 ? word : *span.first_word;
        span.text = std::string_view(first.text.data(),
                                     static_cast<std::size_t>(end.text.data() + end.text.size() -
                                                              first.text.data()));
        step = next;
      } else {
        spans_.push_back({word.first, word.end, word.text, &word});
        step = 0;
      }
      last = &word;
    }
  }

  void text_line(const typeset::FrameLayout& frame, const typeset::LineLayout& line) {
    std::vector<std::size_t> resolved;
    for (const std::string& family : line.fonts) {
      const auto it = ctx_.usage->by_family.find(family);
      if (it == ctx_.usage->by_family.end()) break;
      resolved.push_back(it->second);
    }
    glyphs_.assign(line.glyphs.begin(), line.glyphs.end());
    drawn_.clear();
    for (const typeset::PositionedGlyph& g : glyphs_) drawn_.push_back(resolve(line, resolved, g));
    // The words that need their text given: spans in visual order.
    words_.find(line, glyphs_);
    find_spans();

    op(out_, {}, "BT");
    LineState state{frame, line, baseline(frame, line)};
    std::size_t next_span = 0;
    bool in_span = false;
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
      const Span* span = next_span < spans_.size() ? &spans_[next_span] : nullptr;
      if (span != nullptr && i >= span->first && drawn_[i] && !in_span) {
        state.tj.flush(out_);
        begin_actual_text(span->text);
        in_span = true;
      }
      if (drawn_[i]) draw_glyph(glyphs_[i], *drawn_[i], state);
      if (span != nullptr && i + 1 == span->end) {
        if (in_span) {
          state.tj.flush(out_);
          op(out_, {}, "EMC");
          in_span = false;
        }
        ++next_span;
      }
    }
    state.tj.flush(out_);
    if (state.rise != 0) op(out_, {0}, "Ts");
    if (state.synthetic.stroke != 0) op(out_, {0}, "Tr");
    op(out_, {}, "ET");

    for (const UnderlineSegment& u : state.underlines) {
      op(out_, {u.thickness}, "w");
      write_color(out_, u.color, ctx_.condition, *ctx_.spots, true);
      stroke_line(out_, u.x0, u.y, u.x1, u.y);
    }
  }

  void draw_glyph(const typeset::PositionedGlyph& g, const DrawnGlyph& d, LineState& state) {
    const std::size_t position = d.position;
    const std::uint32_t id = d.new_id;
    const float size = g.height;
    const float x = state.frame.rect.x + ox_ + g.x;
    float& pen = state.pen;
    TextArray& tj = state.tj;
    const SyntheticStyle synthetic = synthetic_style(g, font(position));
    if (!state.matrix_set || synthetic.slant != state.synthetic.slant) {
      tj.flush(out_);
      op(out_, {1, 0, synthetic.slant, 1, x, state.baseline}, "Tm");
      pen = x;
      state.matrix_set = true;
      state.synthetic.slant = synthetic.slant;
    }
    const typeset::LineLayout& line = state.line;
    const core::Color& color = g.color_index < line.colors.size() ? line.colors[g.color_index]
                               : !line.colors.empty()             ? line.colors[0]
                                                                  : kBlack;
    if (!core::color_equals(color, fill_)) {
      tj.flush(out_);
      set_fill(color);
    }
    embolden(synthetic.stroke, color, state);
    if (!state.font || state.font->first != position || state.font->second != size) {
      tj.flush(out_);
      append_name(out_, font(position).resource_name);
      out_ += ' ';
      op(out_, {size}, "Tf");
      state.font = {position, size};
    }
    if (g.y != state.rise) {
      tj.flush(out_);
      op(out_, {g.y}, "Ts");
      state.rise = g.y;
    }
    if (g.underline && g.width > 0)
      add_underline(state.underlines, g, x, state.baseline, size, color);

    const float a = std::round((pen - x) * 1000.0f / size * 100.0f) / 100.0f;
    if (a != 0) {
      tj.number(a);
      pen = pen + size * a / -1000.0f;
    }
    const float advance = (advance_units(position, id, 0) * size) / 1000.0f;
    if (const auto scale = widening(g)) {
      // A letter that justification widened is drawn wide, not followed by
      // a gap: horizontal scaling for this glyph alone, its adjustment kept
      // outside the scaled array.
      tj.flush(out_);
      op(out_, {*scale}, "Tz");
      tj.code(id);
      tj.flush(out_);
      op(out_, {100}, "Tz");
      pen = pen + advance * *scale / 100.0f;
    } else {
      tj.code(id);
      pen = pen + advance;
    }
  }

  // Stroking on (its width and the fill's colour) or off, on change only.
  void embolden(float stroke, const core::Color& color, LineState& state) {
    if (stroke != 0 && (!state.stroke || !core::color_equals(*state.stroke, color))) {
      state.tj.flush(out_);
      write_color(out_, color, ctx_.condition, *ctx_.spots, true);
      state.stroke = color;
    }
    if (stroke == state.synthetic.stroke) return;
    state.tj.flush(out_);
    if (stroke != 0) op(out_, {stroke}, "w");
    if ((stroke != 0) != (state.synthetic.stroke != 0)) op(out_, {stroke != 0 ? 2.0f : 0.0f}, "Tr");
    state.synthetic.stroke = stroke;
  }

  // The horizontal scaling in percent that draws a widened letter at its
  // advance, or nullopt for a glyph that was not widened.
  static std::optional<float> widening(const typeset::PositionedGlyph& g) {
    const float natural = g.width - g.dilation;
    if (!(g.dilation > 0) || !std::isfinite(g.width) || !(natural > 0)) return std::nullopt;
    const float scale = 100.0f * g.width / natural;
    if (!std::isfinite(scale)) return std::nullopt;
    return scale;
  }

  static void add_underline(std::vector<UnderlineSegment>& segments,
                            const typeset::PositionedGlyph& g, float x, float b, float size,
                            const core::Color& color) {
    const float t = std::max(0.06f * size, 0.4f);
    const float yu = b + size * -0.12f;
    if (!segments.empty()) {
      UnderlineSegment& last = segments.back();
      if (std::fabs(last.x1 - x) <= 0.5f && std::fabs(last.y - yu) <= 0.2f &&
          std::fabs(last.thickness - t) <= 0.1f && core::color_equals(last.color, color)) {
        last.x1 = g.width + x;
        return;
      }
    }
    segments.push_back({x, g.width + x, yu, t, color});
  }

  // The fallback font's codes of the characters of a text that it can show.
  std::string fallback_codes(std::string_view text, std::vector<float>* advances) const {
    std::string codes;
    const std::size_t record = *fallback_record();
    for (std::size_t pos = 0; pos < text.size();) {
      const auto d = utf8::decode(text, pos);
      pos += d.length;
      const std::uint16_t glyph = fallback_glyph(*ctx_.fallback_cmap, d.code_point);
      if (glyph == 0) continue;
      const auto id = new_id(record, glyph);
      if (!id) continue;
      append_code(codes, *id);
      if (advances != nullptr)
        advances->push_back(advance_units(record, *id, 500) / 1000.0f * 10.0f);
    }
    return codes;
  }

  void text_without_glyphs(const typeset::FrameLayout& frame, const typeset::LineLayout& line) {
    if (!fallback_record() || !drawable_size(line.height)) return;
    const std::string codes = fallback_codes(visual_text(line.text), nullptr);
    if (codes.empty()) return;
    set_fill(line.colors.empty() ? kBlack : line.colors[0]);
    op(out_, {}, "BT");
    append_name(out_, font(*fallback_record()).resource_name);
    out_ += ' ';
    op(out_, {line.height}, "Tf");
    op(out_, {1, 0, 0, 1, frame.rect.x + ox_, baseline(frame, line)}, "Tm");
    append_byte_string(out_, codes);
    out_ += " Tj\n";
    op(out_, {}, "ET");
  }

  // The text's characters in display order, so that a right-to-left line,
  // shown left to right by one Tj, reads correctly; a left-to-right text
  // comes back unchanged.
  static std::string visual_text(std::string_view text) {
    const typeset::BidiLevels bidi = typeset::paragraph_bidi_levels(text);
    std::vector<std::string_view> characters;
    std::vector<std::uint8_t> levels;
    for (std::size_t pos = 0; pos < text.size();) {
      const auto d = utf8::decode(text, pos);
      characters.push_back(text.substr(pos, d.length));
      levels.push_back(pos < bidi.levels.size() ? bidi.levels[pos] : 0);
      pos += d.length;
    }
    std::string out;
    out.reserve(text.size());
    for (const std::size_t i : typeset::visual_order(levels)) out += characters[i];
    return out;
  }

  void folio() {
    const std::string_view text = page_.page_number_gematria;
    if (text.empty()) return;
    set_fill(kBlack);
    if (!fallback_record()) return;
    std::vector<float> advances;
    const std::string codes = fallback_codes(text, &advances);
    if (codes.empty()) return;
    float total = 0;
    for (const float a : advances) total += a;
    const float left = (page_.dimensions.width - total) * 0.5f + ox_;
    const float y = oy_ + 25.0f;
    bool hebrew = false;
    for (std::size_t pos = 0; pos < text.size();) {
      const auto d = utf8::decode(text, pos);
      pos += d.length;
      hebrew = hebrew || (d.code_point >= 0x0590 && d.code_point <= 0x05FF);
    }
    op(out_, {}, "BT");
    append_name(out_, font(*fallback_record()).resource_name);
    out_ += " 10 Tf\n";
    float pen = hebrew ? left + total : left;
    for (std::size_t i = 0; i < advances.size(); ++i) {
      if (hebrew) pen -= advances[i];
      op(out_, {1, 0, 0, 1, pen, y}, "Tm");
      append_byte_string(out_, std::string_view(codes).substr(i * 2, 2));
      out_ += " Tj\n";
      if (!hebrew) pen += advances[i];
    }
    op(out_, {}, "ET");
  }

  void images() {
    if (ctx_.images == nullptr) return;
    for (const typeset::ImagePlacement& image : page_.images) {
      const auto it = ctx_.images->find(image.asset_path);
      if (it == ctx_.images->end()) continue;
      const float w = at_least_one(image.rect.width);
      const float h = at_least_one(image.rect.height);
      op(out_, {}, "q");
      op(out_, {w, 0, 0, h, image.rect.x + ox_, height_ - (image.rect.y + h) + oy_}, "cm");
      append_name(out_, it->second.resource_name);
      out_ += " Do\n";
      op(out_, {}, "Q");
    }
  }

  void ornaments() {
    static const AssetMap kNoAssets;
    const AssetMap& assets = ctx_.ornament_assets ? *ctx_.ornament_assets : kNoAssets;
    static const SpotColorTable kNoSpots;
    const SpotColorTable& spots = ctx_.spots ? *ctx_.spots : kNoSpots;
    for (const typeset::OrnamentPlacement& ornament : page_.ornaments) {
      const std::optional<std::string> markup = resolve_ornament_markup(ornament, assets);
      if (!markup) continue;
      const float w = at_least_one(ornament.rect.width);
      const float h = at_least_one(ornament.rect.height);
      draw_svg_ornament(*markup, ornament.rect.x + ox_, height_ - (ornament.rect.y + h) + oy_, w, h,
                        ornament.color, ctx_.condition, spots, out_);
    }
  }

  const typeset::PageLayout& page_;
  const PageContentContext& ctx_;
  float ox_, oy_, height_;
  core::Color fill_ = kBlack;
  std::string out_;
  // One line's working room, reused from line to line.
  std::vector<typeset::PositionedGlyph> glyphs_;
  std::vector<std::optional<DrawnGlyph>> drawn_;
  LineWords words_;
  std::vector<Span> spans_;
  std::vector<char32_t> chars_;
};

}  // namespace

void write_color_operators(std::string& out, const core::Color& color, OutputCondition condition,
                           const SpotColorTable& spots) {
  write_color(out, color, condition, spots, false);
}

std::string build_page_content(const typeset::PageLayout& page, const PageBoxes& boxes,
                               const PageContentContext& context) {
  return PageWriter(page, boxes, context).run(boxes);
}

}  // namespace vmr::pdf
