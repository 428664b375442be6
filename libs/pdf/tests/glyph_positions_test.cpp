// Where a reader puts every glyph of a book's pages: the page content read
// back by a small interpreter of its text operators (BT, ET, Tm, Tf, Ts, Tz,
// TJ, Tj), with the widths the file gives its fonts, glyph by glyph against
// the page layout the content was written from. The book has what a printed
// one does: pointed and cantillated verses with Latin inside, a tractate page
// with commentaries that open with bold catchwords and brackets, and notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../../bench/running_text_generator.hpp"
#include "../../typeset/tests/commentary/tractate_fixture.hpp"
#include "fixture_book.hpp"
#include "glyph_pass.hpp"
#include "line_words.hpp"
#include "page_content.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::pdf {
namespace {

using typeset::PageLayout;

constexpr float kTrim = 28.346f;
// How far the writer lets a glyph stand from its place in the layout
// rather than write a number to move it, and a hair for the decimal forms.
// Numbers to a hundredth of a unit, one before every glyph off its place,
// left each glyph within 0.001 pt of it: the two ways of writing put every
// glyph within 0.02 pt of each other.
constexpr double kPlaceTolerance = 0.015;
constexpr double kReadingSlack = 1e-4;

// One glyph as a reader draws it: font resource, two-byte code, where its
// ink stands on the text line (before any slant: its origin, plus the shift
// of a moved copy's outline) and its size.
struct Placed {
  std::string font;
  std::uint32_t code = 0;
  double x = 0, y = 0, size = 0;
  double rise = 0;     // off the baseline, as the layout has it
  double origin = 0;   // where the glyph's origin stands (x)
  bool moved = false;  // drawn from a moved copy
};

// What the interpreter saw besides the glyphs.
struct Reading {
  std::vector<Placed> glyphs;
  std::size_t font_switches = 0;      // Tf operators
  std::size_t idle_font_switches = 0;  // of them, those that changed neither font nor size
  std::size_t numbers = 0;            // numbers of TJ arrays
  double smallest_move = 1e9;         // the least a TJ number moved the pen, in points
  std::size_t decimals = 0;           // TJ numbers that are not whole
};

class ContentReader {
 public:
  ContentReader(std::string_view content, const std::vector<PdfFontResource>& fonts)
      : in_(content), fonts_(fonts) {}

  Reading read() {
    while (next()) {
    }
    return std::move(reading_);
  }

 private:
  struct Operand {
    enum Kind { Number, Name, String, Array } kind;
    double number = 0;
    std::string text;             // name or string bytes
    std::vector<Operand> items;  // of an array
  };

  static bool delimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' ||
           c == '{' || c == '}' || c == '%';
  }
  static bool space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
  }

  void skip_space() {
    while (at_ < in_.size() && space(in_[at_])) ++at_;
  }

  std::string regular() {
    const std::size_t from = at_;
    while (at_ < in_.size() && !space(in_[at_]) && !delimiter(in_[at_])) ++at_;
    return std::string(in_.substr(from, at_ - from));
  }

  std::string literal_string() {
    std::string out;
    int depth = 1;
    ++at_;
    while (at_ < in_.size()) {
      const char c = in_[at_++];
      if (c == '\\' && at_ < in_.size()) {
        const char e = in_[at_++];
        if (e >= '0' && e <= '7') {
          int v = e - '0';
          for (int k = 0; k < 2 && at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '7'; ++k)
            v = v * 8 + (in_[at_++] - '0');
          out += static_cast<char>(v & 0xFF);
        } else {
          const std::string_view from = "nrtbf", to = "\n\r\t\b\f";
          const auto k = from.find(e);
          out += k == std::string_view::npos ? e : to[k];
        }
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      out += c;
    }
    return out;
  }

  std::string hex_string() {
    std::string digits;
    ++at_;
    while (at_ < in_.size() && in_[at_] != '>') digits += in_[at_++];
    ++at_;
    if (digits.size() % 2 != 0) digits += '0';
    std::string out;
    for (std::size_t k = 0; k < digits.size(); k += 2)
      out += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
    return out;
  }

  // The next operand or operator; false at the end of the content.
  bool next() {
    skip_space();
    if (at_ >= in_.size()) return false;
    const char c = in_[at_];
    if (c == '(') {
      push({Operand::String, 0, literal_string(), {}});
    } else if (c == '<' && at_ + 1 < in_.size() && in_[at_ + 1] == '<') {
      at_ += 2;
      ++dictionaries_;  // a marked-content property list: its contents are skipped
    } else if (c == '>' && at_ + 1 < in_.size() && in_[at_ + 1] == '>') {
      at_ += 2;
      --dictionaries_;
    } else if (c == '<') {
      push({Operand::String, 0, hex_string(), {}});
    } else if (c == '[') {
      ++at_;
      arrays_.emplace_back();
    } else if (c == ']') {
      ++at_;
      Operand array{Operand::Array, 0, {}, std::move(arrays_.back())};
      arrays_.pop_back();
      push(std::move(array));
    } else if (c == '/') {
      ++at_;
      push({Operand::Name, 0, regular(), {}});
    } else {
      const std::string word = regular();
      if (word.empty()) {
        ADD_FAILURE() << "unreadable content at byte " << at_;
        return false;
      }
      const char first = word[0];
      if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')
        push({Operand::Number, std::stod(word), {}, {}});
      else if (dictionaries_ == 0)
        run(word);
    }
    return true;
  }

  void push(Operand o) {
    if (dictionaries_ > 0) return;
    if (!arrays_.empty())
      arrays_.back().push_back(std::move(o));
    else
      operands_.push_back(std::move(o));
  }

  double number(std::size_t from_end) const {
    return operands_[operands_.size() - from_end].number;
  }

  const PdfFontResource* font() const {
    for (const PdfFontResource& f : fonts_)
      if (f.resource_name == font_) return &f;
    return nullptr;
  }

  void show(const std::string& codes) {
    const PdfFontResource* f = font();
    if (f == nullptr) {
      ADD_FAILURE() << "glyphs shown in no known font " << font_;
      return;
    }
    for (std::size_t k = 0; k + 1 < codes.size(); k += 2) {
      const std::uint32_t code = static_cast<std::uint8_t>(codes[k]) << 8 |
                                 static_cast<std::uint8_t>(codes[k + 1]);
      Placed placed{font_, code, line_x_ + tx_, line_y_ + rise_, size_, rise_, line_x_ + tx_};
      if (const auto it = f->shifted.find(static_cast<std::uint16_t>(code));
          it != f->shifted.end()) {
        const double unit = size_ / f->units_per_em;
        placed.x += it->second.dx * unit * scale_;
        placed.y += it->second.dy * unit;
        placed.moved = true;
      }
      reading_.glyphs.push_back(placed);
      const double w = code < f->widths.size() ? f->widths[code] : 0.0;
      tx_ += w / 1000.0 * size_ * scale_;
    }
  }

  void run(const std::string& op) {
    if (op == "BT") {
      line_x_ = line_y_ = tx_ = 0;
    } else if (op == "Tm" && operands_.size() >= 6) {
      line_x_ = number(2);
      line_y_ = number(1);
      tx_ = 0;
    } else if (op == "Tf" && operands_.size() >= 2) {
      const std::string name = operands_[operands_.size() - 2].text;
      const double size = number(1);
      ++reading_.font_switches;
      if (name == font_ && size == size_) ++reading_.idle_font_switches;
      font_ = name;
      size_ = size;
    } else if (op == "Ts" && !operands_.empty()) {
      rise_ = number(1);
    } else if (op == "Tz" && !operands_.empty()) {
      scale_ = number(1) / 100.0;
    } else if (op == "Tj" && !operands_.empty()) {
      show(operands_.back().text);
    } else if (op == "TJ" && !operands_.empty()) {
      for (const Operand& item : operands_.back().items) {
        if (item.kind == Operand::String) {
          show(item.text);
        } else {
          const double move = item.number / 1000.0 * size_ * scale_;
          tx_ -= move;
          ++reading_.numbers;
          if (item.number != std::round(item.number)) ++reading_.decimals;
          reading_.smallest_move = std::min(reading_.smallest_move, std::fabs(move));
        }
      }
    }
    operands_.clear();
  }

  std::string_view in_;
  std::size_t at_ = 0;
  const std::vector<PdfFontResource>& fonts_;
  std::vector<Operand> operands_;
  std::vector<std::vector<Operand>> arrays_;
  int dictionaries_ = 0;
  // The graphics state's text parameters last this page's whole content.
  std::string font_;
  double size_ = 0, rise_ = 0, scale_ = 1;
  double line_x_ = 0, line_y_ = 0, tx_ = 0;
  Reading reading_;
};

// Every glyph the layout asks for, in the order the text layer draws them,
// where the layout puts it.
std::vector<Placed> layout_glyphs(const PageLayout& page, const FontResources& fonts) {
  std::vector<Placed> out;
  std::vector<std::size_t> order;
  for (const typeset::FrameLayout& frame : page.frames)
    for (const typeset::LineLayout& line : frame.lines) {
      EXPECT_FALSE(line.glyphs.empty()) << "a line set without glyphs: " << line.text;
      std::vector<std::size_t> resolved;
      for (const std::string& family : line.fonts)
        resolved.push_back(fonts.usage.by_family.at(family));
      const float baseline = page.dimensions.height - (frame.rect.y + line.baseline_y) + kTrim;
      const std::vector<typeset::PositionedGlyph> glyphs(line.glyphs.begin(), line.glyphs.end());
      logical_order(glyphs, order);
      std::vector<std::optional<MarkShift>> shifts;
      std::vector<std::uint16_t> units;
      for (const std::size_t position : resolved)
        units.push_back(fonts.resources[position].units_per_em);
      mark_shifts(glyphs, FaceUnits{units}, shifts);
      for (const std::size_t i : order) {
        const typeset::PositionedGlyph& g = glyphs[i];
        if (draws_nothing(g) || !(g.height > 0) || !std::isfinite(g.height)) continue;
        std::size_t position = 0;
        std::uint32_t old_id = g.glyph_id;
        if (line.fonts.empty()) {
          if (!fonts.usage.custom_slot) continue;
          position = *fonts.usage.custom_slot;
        } else if (g.font_index < resolved.size()) {
          position = resolved[g.font_index];
        } else {
          if (!g.character || !fonts.usage.custom_slot) continue;
          old_id = fallback_glyph(fonts.fallback_cmap, *g.character);
          if (old_id == 0) continue;
          position = *fonts.usage.custom_slot;
        }
        const PdfFontResource& font = fonts.resources[position];
        std::optional<std::uint32_t> code = font.subset_id(old_id);
        if (!code) continue;
        bool moved = false;
        if (!shifts.empty() && shifts[i] && g.character) {
          const auto copy = font.second_id(old_id, *g.character, *shifts[i]);
          EXPECT_TRUE(copy.has_value()) << "a mark without its moved copy: " << line.text;
          code = copy.value_or(*code);
          moved = copy.has_value();
        } else if (g.character &&
                   *g.character != fonts.usage.usages[position].glyph_unicode[old_id]) {
          if (const auto second = font.second_id(old_id, *g.character)) code = *second;
        }
        out.push_back({font.resource_name, *code, frame.rect.x + kTrim + g.x, baseline + g.y,
                       g.height, g.y, 0, moved});
      }
    }
  return out;
}

// Pointed and cantillated verses, some with a Latin gloss; a tractate page
// whose commentaries open with a bold catchword and cite in brackets, with a
// note on every other paragraph.
core::DocumentRoot book() {
  core::DocumentRoot doc = bench::generate_running_text_book(36);
  auto& verses = doc.sections[0].flows[0].paragraphs;
  for (std::size_t k = 0; k < verses.size(); k += 5)
    verses[k].text += " (Genesis 1:" + std::to_string(k % 8 + 1) + ", ed. Kittel, p. 12)";

  typeset::testing::TractateShape shape;
  shape.main_paragraphs = 8;
  core::DocumentRoot tractate = typeset::testing::tractate(shape);
  core::SectionNode& daf = tractate.sections[0];
  std::size_t n = 0;
  for (core::Flow& flow : daf.flows)
    for (core::ParagraphNode& p : flow.paragraphs) {
      const std::string_view verse = bench::running_text::kVerses[n++ % 8];
      if (flow.id == "gemara") {
        p.text = std::string(verse) + " " + p.text;
        continue;
      }
      const std::size_t catchword = p.text.find(' ', p.text.find(' ') + 1);
      p.text = p.text.substr(0, catchword) + ". " + p.text.substr(catchword + 1) +
               " (ברכות ב ע״א) וכו׳ ע״ש, ועיין רש״י [שם] ד״ה אמר:";
      core::CharacterFormat bold;
      bold.font_weight = 700;
      p.spans.push_back(core::TextSpan{0, utf8::count_code_points(p.text.substr(0, catchword)),
                                       std::move(bold)});
      if (flow.id == "notes") p.text += " See Rashi ad loc. and Tosafot s.v.";
    }
  doc.sections.push_back(std::move(daf));
  return doc;
}

TEST(GlyphPositions, EveryGlyphOfABookStandsWhereTheLayoutPutsIt) {
  const core::DocumentRoot document = book();
  const typeset::TypesetEngine engine(typeset::read_page_setup(document), testing::font_store());
  const std::vector<PageLayout> pages = typeset::typeset_document(engine, document);
  ASSERT_GE(pages.size(), 4u);

  PdfDocumentConfig config;
  config.crop_marks = false;
  const auto fonts = build_font_resources(pages, config, testing::font_store());
  ASSERT_TRUE(fonts.has_value());
  SpotColorTable spots;
  PageContentContext ctx;
  ctx.crop_marks = false;
  ctx.spots = &spots;
  ctx.fonts = &fonts->resources;
  ctx.usage = &fonts->usage;
  ctx.fallback_cmap = &fonts->fallback_cmap;
  ctx.mark_shifts = &fonts->mark_shifts;

  std::size_t glyphs = 0, lines = 0, switches = 0, numbers = 0, rises = 0, moved = 0;
  double worst = 0;
  for (const PageLayout& page : pages) {
    if (page.is_blank) continue;
    PageBoxes boxes;
    boxes.trim = {kTrim, kTrim, kTrim + page.dimensions.width, kTrim + page.dimensions.height};
    const std::string content = build_page_content(page, boxes, ctx);
    const Reading reading = ContentReader(content, fonts->resources).read();
    const std::vector<Placed> want = layout_glyphs(page, *fonts);
    const std::string where = "page " + std::to_string(page.page_index + 1);
    ASSERT_EQ(reading.glyphs.size(), want.size()) << where;
    const Placed* letter = nullptr;  // the last glyph drawn as it is
    for (std::size_t k = 0; k < want.size(); ++k) {
      const Placed& got = reading.glyphs[k];
      const Placed& w = want[k];
      ASSERT_EQ(got.font, w.font) << where << ", glyph " << k;
      ASSERT_EQ(got.code, w.code) << where << ", glyph " << k;
      ASSERT_EQ(got.moved, w.moved) << where << ", glyph " << k;
      EXPECT_EQ(got.size, static_cast<double>(static_cast<float>(w.size))) << where;
      // A moved copy's outline carries its rise in whole units of its face.
      EXPECT_NEAR(got.y, w.y, got.moved ? kPlaceTolerance : 1e-3) << where << ", glyph " << k;
      if (got.moved) {
        // Its letter drawn just before it: the copy's origin lies left of the
        // letter's, on the baseline.
        ++moved;
        ASSERT_NE(letter, nullptr) << where << ", glyph " << k;
        EXPECT_LT(got.origin, letter->origin) << where << ", glyph " << k;
        EXPECT_GT(got.origin, letter->origin - 0.2) << where << ", glyph " << k;
        EXPECT_EQ(got.rise, 0) << where << ", glyph " << k;
      } else {
        letter = &got;
      }
      EXPECT_NEAR(got.x, w.x, kPlaceTolerance + kReadingSlack) << where << ", glyph " << k;
      worst = std::max(worst, std::fabs(got.x - w.x));
      if (w.rise != 0) ++rises;
    }
    glyphs += want.size();
    for (const auto& f : page.frames) lines += f.lines.size();
    switches += reading.font_switches;
    numbers += reading.numbers;
    // A number only where a glyph would stand too far off, written whole
    // where a whole number puts it near enough (at these sizes, always);
    // the font set only where it changes, once per page for the page's
    // lines in one face.
    EXPECT_GT(reading.smallest_move, kPlaceTolerance - kReadingSlack) << where;
    EXPECT_EQ(reading.decimals, 0u) << where;
    EXPECT_EQ(reading.idle_font_switches, 0u) << where;
  }
  // The book is what it says: many glyphs and lines, marks raised off the
  // baseline, several faces and sizes, justified lines that move glyphs.
  EXPECT_GT(glyphs, 20000u);
  EXPECT_GT(rises, 100u);
  EXPECT_GT(moved, glyphs / 10);
  EXPECT_GT(fonts->resources.size(), 3u);
  EXPECT_GT(numbers, lines);
  EXPECT_LT(worst, kPlaceTolerance + kReadingSlack);
}

}  // namespace
}  // namespace vmr::pdf
