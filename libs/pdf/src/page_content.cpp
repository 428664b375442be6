#include "page_content.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "content_ops.hpp"
#include "line_words.hpp"
#include "rounding.hpp"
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

// How far a glyph may stand from its place in the layout rather than be
// moved there by a number of the TJ array: well under a dot of a 2,400 dpi
// imagesetter (0.03 pt). What is left over is carried to the next glyph,
// which is measured from where the pen really stands, so nothing drifts.
constexpr double kPlaceTolerance = 0.015;

// A font size as the TJ array's numbers and the widths count it: points
// per unit of glyph space (a thousandth of the size) and units per point.
struct TextUnit {
  explicit TextUnit(float size) : points(size / 1000.0), units(1000.0 / size) {}
  double points, units;
};

// The number of the TJ array that brings the pen, `gap` points from where
// the glyph belongs, to within the tolerance of it, in as few decimals as
// do (to hundredths of a unit), or 0 when it is near enough already. Shown
// after it, a glyph stands where the number puts it.
float adjustment(double gap, const TextUnit& unit) {
  if (std::fabs(gap) <= kPlaceTolerance) return 0;
  const double units = gap * unit.units;
  const auto near_enough = [&](double a) {
    return std::fabs(gap - static_cast<double>(static_cast<float>(a)) * unit.points) <=
           kPlaceTolerance;
  };
  if (const double whole = round_half_away(units); near_enough(whole))
    return static_cast<float>(whole);
  if (const double tenths = round_half_away(units * 10.0) / 10.0; near_enough(tenths))
    return static_cast<float>(tenths);
  return static_cast<float>(round_half_away(units * 100.0) / 100.0);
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
// on all of its bytes; the buffers keep their room from line to line. A
// string's brackets delimit it, so a space separates only two numbers.
class TextArray {
 public:
  void number(float v) {
    close_string();
    if (last_is_number_) elements_ += ' ';
    append_real(elements_, v);
    last_is_number_ = true;
  }
  void code(std::uint32_t new_id) { append_code(string_, new_id); }
  void flush(std::string& out) {
    close_string();
    if (elements_.empty()) return;
    out += '[';
    out += elements_;
    out += "] TJ\n";
    elements_.clear();
    last_is_number_ = false;
  }

 private:
  void close_string() {
    if (string_.empty()) return;
    append_byte_string(elements_, string_);
    string_.clear();
    last_is_number_ = false;
  }

  std::string elements_;  // the elements written so far
  std::string string_;    // the codes of the string being made
  bool last_is_number_ = false;
};

// Where a drawn glyph comes from: its font resource, source and subset ids,
// and the character of its code when that is a second code of the glyph.
struct DrawnGlyph {
  std::size_t position;
  std::uint32_t old_id, new_id;
  std::uint32_t second = kNoCodePoint;
  // A moved copy's origin stands this far left of, and this far below, the
  // glyph's place (points); its outline is moved back by as much.
  double shift_x = 0;
  float shift_y = 0;
  // Whether a reader taking the glyph's code gets other text than the
  // glyph's own character (a first use for another character, a cluster,
  // or no character).
  bool reads_otherwise = false;
};

// Positions [first, end) of a line's drawing order drawn as a word's text.
struct Span {
  std::size_t first, end;
  std::string_view text;
};

constexpr std::size_t kNoWord = static_cast<std::size_t>(-1);

// One text line's drawing state.
struct LineState {
  LineState(const typeset::FrameLayout& f, const typeset::LineLayout& l, float b, TextArray& t)
      : frame(f), line(l), baseline(b), tj(t) {}
  const typeset::FrameLayout& frame;
  const typeset::LineLayout& line;
  float baseline;
  float rise = 0;
  bool matrix_set = false;
  // Where the next glyph stands without adjustment, reckoned as a reader
  // reckons it: in doubles from the widths the file gives.
  double pen = 0;
  SyntheticStyle synthetic;
  std::optional<core::Color> stroke;  // the stroke colour while emboldening
  // The line's colour the fill was last set to or found equal to, which
  // only glyphs change within a line.
  static constexpr std::size_t kBlackFill = static_cast<std::size_t>(-1);
  static constexpr std::size_t kNoFill = static_cast<std::size_t>(-2);
  std::size_t fill_at = kNoFill;
  TextArray& tj;  // the page's, empty between lines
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
    // Room for what a page of text mostly takes, a dozen bytes or so a
    // glyph, so that the stream is not copied as it grows.
    std::size_t glyphs = 0;
    for (const typeset::FrameLayout& frame : page.frames)
      for (const typeset::LineLayout& line : frame.lines) glyphs += line.glyphs.size();
    out_.reserve(1024 + 12 * glyphs);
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

  // The text font and size are part of the graphics state and last from one
  // text object to the next, so they are written only where they change.
  bool font_changes(std::size_t position, float size) const {
    return !font_ || font_->first != position || font_->second != size;
  }

  void set_font(std::size_t position, float size) {
    append_name(out_, font(position).resource_name);
    out_ += ' ';
    op(out_, {size}, "Tf");
    font_ = {position, size};
    unit_ = TextUnit(size);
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
                                    const typeset::PositionedGlyph& g,
                                    const std::optional<MarkShift>& shift) const {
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
    DrawnGlyph drawn{position, old_id, *id};
    if (shift && g.character) {
      // A mark of a right-to-left letter, drawn from its moved copy.
      const PdfFontResource& f = font(position);
      if (const auto copy = copy_id(position, old_id, *g.character, *shift)) {
        drawn.new_id = *copy;
        drawn.second = *g.character;
        const double points = static_cast<double>(g.height) / f.units_per_em;
        drawn.shift_x = shift->dx * points;
        drawn.shift_y = static_cast<float>(shift->dy * points);
        return drawn;
      }
    }
    // A glyph drawn for another character than its first, a mirrored
    // parenthesis, is shown by the code the glyph pass gave it for that
    // (only mirrored characters get such codes).
    const PdfFontUsage& usage = ctx_.usage->usages[position];
    const std::uint32_t first = usage.glyph_unicode[old_id];
    if (g.character && *g.character != first && mirrored(*g.character))
      if (const auto second = font(position).second_id(old_id, *g.character)) {
        drawn.new_id = *second;
        drawn.second = *g.character;
        return drawn;
      }
    drawn.reads_otherwise = usage.used_glyphs[old_id] == kGlyphDrawsCluster || !g.character ||
                            first != *g.character;
    return drawn;
  }

  // The code of a mark's moved copy, as the font gives it; the page's marks
  // are mostly the same few copies, kept at hand once looked up.
  std::optional<std::uint16_t> copy_id(std::size_t position, std::uint32_t glyph,
                                       char32_t character, const MarkShift& shift) const {
    if (glyph > 0xFFFF) return std::nullopt;
    const SubsetCode code{static_cast<std::uint16_t>(glyph), character, shift};
    if (copies_.empty()) copies_.resize(kRecentCopies);
    RecentCopy& slot = copies_[recent_slot(code, kRecentCopies)];
    if (slot.code == code && slot.position == position) return slot.id;
    const auto id = font(position).second_id(glyph, character, shift);
    if (id) slot = {code, position, *id};
    return id;
  }

  // Whether a reader that takes the glyphs as they are drawn gets the word
  // back from their ToUnicode entries (the same text after NFC; characters
  // that draw nothing do not count, joiner_spans carries them). A glyph's
  // code stands for another character where a glyph first used for one
  // character is drawn for another that has no code of its own.
  bool reads_back(const LineWord& word, std::size_t from, std::size_t to) {
    drawn_chars_.clear();
    for (std::size_t k = from; k < to; ++k) {
      const auto& d = drawn_[order_[k]];
      if (!d) continue;
      const PdfFontUsage& usage = ctx_.usage->usages[d->position];
      if (d->second != kNoCodePoint) {
        drawn_chars_.push_back(d->second);
      } else if (usage.used_glyphs[d->old_id] == kGlyphDrawsCluster) {
        const auto it = usage.cluster_text.find(static_cast<std::uint16_t>(d->old_id));
        if (it == usage.cluster_text.end()) return false;
        for (std::size_t pos = 0; pos < it->second.size();) {
          const auto c = utf8::decode(it->second, pos);
          drawn_chars_.push_back(c.code_point);
          pos += c.length;
        }
      } else if (usage.glyph_unicode[d->old_id] != kNoCodePoint) {
        drawn_chars_.push_back(usage.glyph_unicode[d->old_id]);
      }
    }
    word_chars_.clear();
    for (std::size_t pos = 0; pos < word.text.size();) {
      const auto d = utf8::decode(word.text, pos);
      pos += d.length;
      if (!default_ignorable(d.code_point)) word_chars_.push_back(d.code_point);
    }
    if (drawn_chars_ == word_chars_) return true;
    if (drawn_chars_.size() != word_chars_.size()) return same_after_nfc();
    // Marks in another order: the same once each run of marks is in
    // canonical order, which is what NFC does to Hebrew points.
    canonical_order(drawn_chars_);
    canonical_order(word_chars_);
    return drawn_chars_ == word_chars_ || same_after_nfc();
  }

  static std::uint8_t combining_class(char32_t c) {
    // The Hebrew block's, looked up once: pointed text asks for them often.
    static const std::array<std::uint8_t, 0x80> hebrew = [] {
      std::array<std::uint8_t, 0x80> out{};
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = u_getCombiningClass(static_cast<UChar32>(0x0580 + i));
      return out;
    }();
    if (c >= 0x0580 && c < 0x0600) return hebrew[c - 0x0580];
    return u_getCombiningClass(static_cast<UChar32>(c));
  }

  static void canonical_order(std::vector<char32_t>& chars) {
    const auto ccc = combining_class;
    for (std::size_t i = 0; i < chars.size();) {
      std::size_t end = i;
      while (end < chars.size() && ccc(chars[end]) != 0) ++end;
      if (end - i > 1)
        std::stable_sort(chars.begin() + static_cast<std::ptrdiff_t>(i),
                         chars.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](char32_t a, char32_t b) { return ccc(a) < ccc(b); });
      i = end == i ? i + 1 : end;
    }
  }

  bool same_after_nfc() const {
    const auto text = [](const std::vector<char32_t>& chars) {
      icu::UnicodeString s;
      for (const char32_t c : chars) s.append(static_cast<UChar32>(c));
      return s;
    };
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString a = nfc->normalize(text(drawn_chars_), status);
    const icu::UnicodeString b = nfc->normalize(text(word_chars_), status);
    return U_SUCCESS(status) && a == b;
  }

  // "/Span<</ActualText(...)>>BDC": what extraction, search and screen
  // readers that honour it take instead of the glyphs up to the matching EMC.
  void begin_actual_text(std::string_view text) {
    out_ += "/Span<</ActualText";
    append_utf16_literal(out_, text);
    out_ += ">>BDC\n";
  }

  // Whether some glyph of the line is left out (a joiner among them) or
  // gives a reader other text than its own character; if none does, every
  // word reads back as drawn.
  bool some_glyph_reads_otherwise() const {
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
      const typeset::PositionedGlyph& g = glyphs_[i];
      const std::optional<DrawnGlyph>& d = drawn_[i];
      if (!d) {
        if (g.character && !copied_without(*g.character)) return true;
        continue;
      }
      if (d->reads_otherwise) return true;
    }
    return false;
  }

  // The words whose drawn glyphs do not give them back, each as the stretch
  // of the drawing order its glyphs take; a word whose glyphs are not drawn
  // one after another gets none.
  void find_spans() {
    word_of_.assign(glyphs_.size(), kNoWord);
    const auto words = words_.words();
    for (std::size_t w = 0; w < words.size(); ++w)
      for (std::size_t i = words[w].first; i < words[w].end; ++i) word_of_[i] = w;
    for (std::size_t k = 0; k < order_.size();) {
      const std::size_t w = word_of_[order_[k]];
      std::size_t end = k + 1;
      while (end < order_.size() && word_of_[order_[end]] == w) ++end;
      if (w != kNoWord && !words[w].text.empty() && end - k == words[w].end - words[w].first) {
        if (!reads_back(words[w], k, end))
          spans_.push_back({k, end, words[w].text});
        else
          joiner_spans(words[w], k, end);
      }
      k = end;
    }
  }

  // A joiner or direction mark is part of the text but draws nothing, so only
  // a span's text gives it back. The span is kept as small as carries it:
  // a run of joiners with the glyph after it (or before it, at the word's
  // end), or two runs with the one glyph between them (the divine name's
  // "ה⁠-⁠אלהים"). A reader that reverses a right-to-left span's text then
  // still gets the letters in order, and the joiners about a separator
  // exactly.
  void joiner_spans(const LineWord& word, std::size_t from, std::size_t to) {
    const auto joiner = [&](std::size_t k) {
      const std::size_t i = order_[k];
      return !drawn_[i] && glyphs_[i].character && !copied_without(*glyphs_[i].character);
    };
    const auto drawn = [&](std::size_t k) { return k < to && drawn_[order_[k]].has_value(); };
    for (std::size_t k = from; k < to;) {
      if (!joiner(k)) {
        ++k;
        continue;
      }
      std::size_t first = k;
      while (k < to && joiner(k)) ++k;
      if (drawn(k) && k + 1 < to && joiner(k + 1)) {
        for (++k; k < to && joiner(k);) ++k;
      } else if (drawn(k)) {
        ++k;
      } else if (first > from && drawn(first - 1) &&
                 (spans_.empty() || spans_.back().end < first)) {
        --first;
      }
      spans_.push_back({first, k, text_of(word, from, to, first, k)});
    }
  }

  // The characters of the word that places [first, end) of the drawing order
  // stand for, from their first cluster up to the word's next cluster.
  std::string_view text_of(const LineWord& word, std::size_t from, std::size_t to,
                           std::size_t first, std::size_t end) const {
    std::uint32_t low = UINT32_MAX, high = 0;
    for (std::size_t k = first; k < end; ++k) {
      low = std::min(low, glyphs_[order_[k]].cluster);
      high = std::max(high, glyphs_[order_[k]].cluster);
    }
    std::uint32_t next = UINT32_MAX;
    for (std::size_t k = from; k < to; ++k)
      if (glyphs_[order_[k]].cluster > high) next = std::min(next, glyphs_[order_[k]].cluster);
    const std::size_t at = std::min<std::size_t>(low - word.first_cluster, word.text.size());
    const std::size_t stop =
        next == UINT32_MAX ? word.text.size()
                           : std::min<std::size_t>(next - word.first_cluster, word.text.size());
    return word.text.substr(at, stop > at ? stop - at : 0);
  }

  // At a span's last place in the drawing order.
  void close_span(LineState& state, bool& in_span, std::size_t& next_span) {
    if (in_span) {
      state.tj.flush(out_);
      op(out_, {}, "EMC");
      in_span = false;
    }
    ++next_span;
  }

  void text_line(const typeset::FrameLayout& frame, const typeset::LineLayout& line) {
    // A paragraph's lines share their list of fonts, and the page holds
    // every list while it is written, so an address stands for one list.
    if (line.fonts.empty() || line.fonts.data() != resolved_of_ ||
        line.fonts.size() != resolved_count_) {
      resolved_.clear();
      for (const std::string& family : line.fonts) {
        const auto it = ctx_.usage->by_family.find(family);
        if (it == ctx_.usage->by_family.end()) break;
        resolved_.push_back(it->second);
      }
      resolved_of_ = line.fonts.data();
      resolved_count_ = line.fonts.size();
    }
    const std::vector<std::size_t>& resolved = resolved_;
    line.glyphs.read_into(glyphs_);
    drawn_.clear();
    // The glyph pass found the shifts of the line's moved marks.
    const auto shifts = ctx_.mark_shifts ? ctx_.mark_shifts->of(line)
                                         : std::span<const std::optional<MarkShift>>();
    for (std::size_t i = 0; i < glyphs_.size(); ++i)
      drawn_.push_back(draws_nothing(glyphs_[i])
                           ? std::nullopt
                           : resolve(line, resolved, glyphs_[i],
                                     i < shifts.size() ? shifts[i] : std::nullopt));
    logical_order(glyphs_, order_);
    spans_.clear();
    if (some_glyph_reads_otherwise()) {
      words_.find(line, glyphs_);
      find_spans();
    }

    op(out_, {}, "BT");
    LineState state{frame, line, baseline(frame, line), tj_};
    std::size_t next_span = 0;
    bool in_span = false;
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const Span* span = next_span < spans_.size() ? &spans_[next_span] : nullptr;
      const std::size_t i = order_[k];
      if (!drawn_[i]) {
        if (span != nullptr && k + 1 == span->end) close_span(state, in_span, next_span);
        continue;
      }
      if (span != nullptr && k >= span->first && !in_span) {
        state.tj.flush(out_);
        begin_actual_text(span->text);
        in_span = true;
      }
      draw_glyph(glyphs_[i], *drawn_[i], state);
      if (span != nullptr && k + 1 == span->end) close_span(state, in_span, next_span);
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
    const float place = state.frame.rect.x + ox_ + g.x;
    const double x = static_cast<double>(place) - d.shift_x;
    // What is left of the rise once a moved copy's outline carries it, when
    // that stays within the tolerance of its place, is none.
    float rise = g.y - d.shift_y;
    if (d.shift_y != 0 && std::fabs(rise) <= kPlaceTolerance) rise = 0;
    double& pen = state.pen;
    TextArray& tj = state.tj;
    const SyntheticStyle synthetic = synthetic_style(g, font(position));
    if (!state.matrix_set || synthetic.slant != state.synthetic.slant) {
      tj.flush(out_);
      const float start = static_cast<float>(x);
      op(out_, {1, 0, synthetic.slant, 1, start, state.baseline}, "Tm");
      pen = start;
      state.matrix_set = true;
      state.synthetic.slant = synthetic.slant;
    }
    const typeset::LineLayout& line = state.line;
    const std::size_t color_at = g.color_index < line.colors.size() ? g.color_index
                                 : !line.colors.empty()             ? 0
                                                                    : LineState::kBlackFill;
    const core::Color& color = color_at == LineState::kBlackFill ? kBlack : line.colors[color_at];
    if (color_at != state.fill_at) {
      if (!core::color_equals(color, fill_)) {
        tj.flush(out_);
        set_fill(color);
      }
      state.fill_at = color_at;
    }
    embolden(synthetic.stroke, color, state);
    if (font_changes(position, size)) {
      tj.flush(out_);
      set_font(position, size);
    }
    if (rise != state.rise) {
      tj.flush(out_);
      op(out_, {rise}, "Ts");
      state.rise = rise;
    }
    if (g.underline && g.width > 0)
      add_underline(state.underlines, g, place, state.baseline, size, color);

    if (const float a = adjustment(pen - x, unit_); a != 0) {
      tj.number(a);
      pen -= static_cast<double>(a) * unit_.points;
    }
    const double advance = static_cast<double>(advance_units(position, id, 0)) * unit_.points;
    if (const auto scale = widening(g)) {
      // A letter that justification widened is drawn wide, not followed by
      // a gap: horizontal scaling for this glyph alone, its adjustment kept
      // outside the scaled array.
      tj.flush(out_);
      op(out_, {*scale}, "Tz");
      tj.code(id);
      tj.flush(out_);
      op(out_, {100}, "Tz");
      pen += advance * *scale / 100.0;
    } else {
      tj.code(id);
      pen += advance;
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
      if (std::fabs(last.y - yu) <= 0.2f && std::fabs(last.thickness - t) <= 0.1f &&
          core::color_equals(last.color, color)) {
        // Right-to-left text is drawn in its own order, so the next glyph
        // may meet the segment on its left as well.
        if (std::fabs(last.x1 - x) <= 0.5f) {
          last.x1 = g.width + x;
          return;
        }
        if (std::fabs(last.x0 - (g.width + x)) <= 0.5f) {
          last.x0 = x;
          return;
        }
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
    if (font_changes(*fallback_record(), line.height)) set_font(*fallback_record(), line.height);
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
    if (font_changes(*fallback_record(), 10)) set_font(*fallback_record(), 10);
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
  std::optional<std::pair<std::size_t, float>> font_;  // resource position and size
  TextUnit unit_{1};                                   // of font_'s size
  std::string out_;
  // One line's working room, reused from line to line.
  std::vector<std::size_t> resolved_;  // the records of resolved_of_'s fonts
  const std::string* resolved_of_ = nullptr;
  std::size_t resolved_count_ = 0;
  std::vector<typeset::PositionedGlyph> glyphs_;
  std::vector<std::optional<DrawnGlyph>> drawn_;
  std::vector<std::size_t> order_;    // drawing order
  std::vector<std::size_t> word_of_;  // per glyph, its word, or kNoWord
  LineWords words_;
  std::vector<Span> spans_;
  TextArray tj_;
  std::vector<char32_t> drawn_chars_, word_chars_;
  // Moved copies' codes looked up on this page (glyph 0 matches none).
  struct RecentCopy {
    SubsetCode code;
    std::size_t position = 0;
    std::uint16_t id = 0;
  };
  static constexpr std::size_t kRecentCopies = 512;
  mutable std::vector<RecentCopy> copies_;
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
