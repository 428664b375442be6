#include "page_content.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "fixture_book.hpp"
#include "glyph_pass.hpp"
#include "line_words.hpp"
#include "rounding.hpp"
#include "vmr/pdf/object_writer.hpp"
#include "vmr/typeset/fonts/builtin_fonts.hpp"

namespace vmr::pdf {
namespace {

namespace sfnt = typeset::sfnt;
using typeset::LineLayout;
using typeset::PageLayout;
using typeset::PositionedGlyph;

constexpr float kTrim = 28.346f;
constexpr const char* kFace = "Noto Serif Hebrew";
const core::Color kRed = core::Rgb{1, 0, 0};

const sfnt::Face& noto() {
  static const sfnt::Face face =
      *sfnt::Face::parse(typeset::builtin_font_bytes(typeset::kBuiltinFallbackFace));
  return face;
}

// A glyph of the Noto Serif Hebrew face at `x`, its width the face's advance.
PositionedGlyph glyph(char32_t ch, float x, float size = 10) {
  PositionedGlyph g;
  g.character = ch;
  g.glyph_id = *noto().char_map().glyph_for(ch);
  g.x = x;
  g.height = size;
  g.width = *noto().advance_width(static_cast<std::uint16_t>(g.glyph_id)) * size /
            noto().head().units_per_em;
  return g;
}

// Glyphs of a text set side by side from `x` at their advances, each its
// own cluster, in the order drawn.
std::vector<PositionedGlyph> run(std::u32string_view text, float x = 0, float size = 10) {
  std::vector<PositionedGlyph> out;
  for (const char32_t ch : text) {
    out.push_back(glyph(ch, x, size));
    out.back().cluster = static_cast<std::uint32_t>(out.size() - 1);
    x += out.back().width;
  }
  return out;
}

LineLayout line(std::vector<PositionedGlyph> glyphs, std::vector<core::Color> colors = {}) {
  LineLayout l;
  l.glyphs = std::move(glyphs);
  l.fonts = {kFace};
  l.colors = std::move(colors);
  l.baseline_y = 20;
  l.height = 10;
  return l;
}

PageLayout page(std::vector<LineLayout> lines) {
  PageLayout p;
  p.dimensions = {0, 0, 595.28f, 841.89f};
  if (!lines.empty())
    p.frames.push_back(testing::frame("main", {56.69f, 100, 400, 300}, lines, 20));
  return p;
}

// Glyphs in visual order: each a character, its cluster (byte offset in the
// line's text) and its pen position, set side by side from the left.
LineLayout word_line(std::string text,
                     std::vector<std::pair<char32_t, std::uint32_t>> visual) {
  std::vector<PositionedGlyph> glyphs;
  float x = 0;
  for (const auto& [ch, cluster] : visual) {
    glyphs.push_back(glyph(ch, x));
    glyphs.back().cluster = cluster;
    x += glyphs.back().width;
  }
  LineLayout l = line(std::move(glyphs));
  l.text = std::move(text);
  return l;
}

PdfDocumentConfig quiet() {
  PdfDocumentConfig config;
  config.crop_marks = false;
  return config;
}

std::optional<FontResources> last_fonts;  // of the last render

// The page through the writer's own passes: fonts, spot inks, content.
std::string render(const PageLayout& p, const PdfDocumentConfig& config = quiet(),
                   const WrittenImages& images = {}) {
  const std::vector<PageLayout> pages{p};
  auto fonts = build_font_resources(pages, config, testing::font_store());
  EXPECT_TRUE(fonts.has_value());
  last_fonts = *fonts;
  SpotColorTable spots;
  std::int32_t next = 100;
  for (const auto& f : p.frames)
    for (const auto& l : f.lines)
      for (const auto& c : l.colors)
        register_color_resource(config.output_condition, c, spots, next);
  PageBoxes boxes;
  boxes.trim = {kTrim, kTrim, kTrim + p.dimensions.width, kTrim + p.dimensions.height};
  PageContentContext ctx;
  ctx.crop_marks = config.crop_marks;
  ctx.registration_marks = config.registration_marks;
  ctx.page_numbers = config.page_numbers;
  ctx.spots = &spots;
  ctx.images = &images;
  ctx.fonts = &fonts->resources;
  ctx.usage = &fonts->usage;
  ctx.fallback_cmap = &fonts->fallback_cmap;
  ctx.mark_shifts = &fonts->mark_shifts;
  return build_page_content(pages.front(), boxes, ctx);
}

// The string operand that shows `text` in font resource `font` of the last
// render, its characters looked up in `face`.
std::string shown(std::size_t font, std::u32string_view text, const sfnt::Face& face = noto()) {
  std::string codes;
  for (const char32_t ch : text) {
    const std::uint32_t id =
        last_fonts->resources[font].subset_id(*face.char_map().glyph_for(ch)).value_or(0);
    codes += static_cast<char>(id >> 8);
    codes += static_cast<char>(id & 0xFF);
  }
  std::string out;
  append_byte_string(out, codes);
  return out;
}

// String operands of the content (literal or hexadecimal).
std::size_t strings(std::string_view content) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < content.size(); ++i)
    if ((content[i] == '(' && (i == 0 || content[i - 1] != '\\')) || content[i] == '<') ++n;
  return n;
}

// Whether a TJ array of the content holds the number, written as it is.
bool tj_number(std::string_view content, std::string_view number) {
  for (const std::string_view before : {"[", ")", ">"})
    for (const std::string_view after : {"]", "(", "<"})
      if (content.find(std::string(before) + std::string(number) + std::string(after)) !=
          std::string_view::npos)
        return true;
  return false;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

const std::string kCropMarks =
    "0.25 w\n0 0 0 1 K\n"
    "8.5060005 28.346 m\n22.676 28.346 l\nS\n"
    "28.346 8.5060005 m\n28.346 22.676 l\nS\n"
    "629.296 28.346 m\n643.466 28.346 l\nS\n"
    "623.62604 8.5060005 m\n623.62604 22.676 l\nS\n"
    "8.5060005 870.236 m\n22.676 870.236 l\nS\n"
    "28.346 875.906 m\n28.346 890.076 l\nS\n"
    "629.296 870.236 m\n643.466 870.236 l\nS\n"
    "623.62604 875.906 m\n623.62604 890.076 l\nS";

// The adjustments' rounding gives what the library's round gives, bit for
// bit: halves away from zero, the numbers just short of a half, the sign of
// a zero, whole numbers beyond the fraction's reach, infinities and NaN.
TEST(PageContent, AdjustmentsRoundAsTheLibraryRounds) {
  const double below_half = std::nextafter(0.5, 0.0);
  const double edge = 4503599627370496.0;  // 2^52
  std::vector<double> values = {0.0,   -0.0,   0.5,         -0.5,        1.5,     -1.5,
                                2.5,   -2.5,   below_half,  -below_half, 0.3,     -0.3,
                                edge - 0.5, -(edge - 0.5), edge, edge + 2, 1e300, -1e300,
                                9.2e18, -9.3e18, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::denorm_min()};
  for (int k = -2000; k <= 2000; ++k) {
    const double half = k + 0.5;
    values.insert(values.end(), {half, std::nextafter(half, -1e9), std::nextafter(half, 1e9),
                                 k * 0.01, k * 0.1});
  }
  for (const double v : values) {
    const double want = std::round(v), got = round_half_away(v);
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << v;
    EXPECT_EQ(got, want) << std::hexfloat << v;
  }
  EXPECT_TRUE(std::isnan(round_half_away(std::numeric_limits<double>::quiet_NaN())));
}

TEST(PageContent, BlankAndEmptyPages) {
  PageLayout blank = typeset::make_blank_page(2, 595.28f, 841.89f);
  PdfDocumentConfig config = quiet();
  config.page_numbers = true;
  EXPECT_EQ(render(blank, config), "");  // never a folio on a blank page
  config.crop_marks = true;
  EXPECT_EQ(render(blank, config), kCropMarks);
  config.registration_marks = true;
  const std::string both = render(blank, config);
  EXPECT_EQ(both.substr(0, kCropMarks.size() + 1), kCropMarks + "\n");
  EXPECT_NE(both.find("\n0.25 w\n0 0 0 1 K\n321.48602 17.006 m\n330.48602 17.006 l\nS\n325.98602 "
                      "12.5060005 m\n"),
            std::string::npos)
      << both;
  EXPECT_EQ(render(page({})), "0 0 0 1 k");
}

TEST(PageContent, TextMatrixAndAdjustments) {
  const std::string natural = render(page({line(run(U"שלום"))}));
  EXPECT_NE(natural.find("BT\n1 0 0 1 85.035995 750.236 Tm\n/F1 10 Tf\n"), std::string::npos)
      << natural;
  EXPECT_EQ(count(natural, "] TJ"), 1u);
  EXPECT_EQ(natural.find("-"), std::string::npos);  // no adjustment at natural spacing
  EXPECT_TRUE(natural.ends_with("] TJ\nET"));       // no newline after the last operator

  // A glyph up to 0.015 pt off its place is left there; one further off is
  // moved by a number in as few decimals as bring it within that.
  struct Case {
    float shift, size;
    std::string_view number;
  };
  const Case cases[] = {{2, 10, "-200"},   {0.016f, 12, "-1"}, {-0.016f, 12, "1"},
                        {0.014f, 12, ""},    {0.0001f, 12, ""},  {0.05f, 100, "-0.5"},
                        {0.017f, 400, "-0.04"}};
  for (const Case& c : cases) {
    auto glyphs = run(U"של", 0, c.size);
    glyphs[1].x += c.shift;
    const std::string content = render(page({line(glyphs)}));
    if (c.number.empty())
      EXPECT_EQ(strings(content), 1u) << c.shift << "\n" << content;  // one string
    else
      EXPECT_TRUE(tj_number(content, c.number)) << c.shift << "\n" << content;
  }

  // What is left over is carried: glyphs each 0.006 pt further right than
  // the one before stand where the pen takes them until the third, 0.018 pt
  // off, is moved; two that stray and come back need no number.
  auto creeping = run(U"שלום");
  for (std::size_t i = 1; i < creeping.size(); ++i) creeping[i].x += 0.006f * float(i);
  const std::string crept = render(page({line(creeping)}));
  EXPECT_EQ(strings(crept), 2u) << crept;
  EXPECT_TRUE(tj_number(crept, "-2")) << crept;  // 0.018 pt at 10 pt, whole
  auto straying = run(U"שלום");
  straying[1].x += 0.01f;
  straying[2].x -= 0.004f;
  EXPECT_EQ(strings(render(page({line(straying)}))), 1u);
}

TEST(PageContent, FontWrittenOnlyOnChange) {
  // The font lasts from line to line of a page; a size or face of its own
  // sets it again, and a page starts without one.
  const std::string same = render(page({line(run(U"של")), line(run(U"ום"))}));
  EXPECT_EQ(count(same, " Tf\n"), 1u) << same;
  const std::string sizes =
      render(page({line(run(U"של")), line(run(U"ום", 0, 12)), line(run(U"של"))}));
  EXPECT_EQ(count(sizes, " Tf\n"), 3u) << sizes;
  LineLayout without_glyphs;  // set in the fallback face at its own height
  without_glyphs.text = "פרק";
  without_glyphs.height = 10;
  without_glyphs.baseline_y = 40;
  const std::string fallback = render(page({line(run(U"של")), without_glyphs, line(run(U"ום"))}));
  EXPECT_EQ(count(fallback, " Tf\n"), 3u) << fallback;
}

TEST(PageContent, EachLineDrawsFromTheFaceItsOwnListNames) {
  // Lines naming the same faces in another order, and a line sharing the
  // first one's list: every glyph is marked and drawn in the face its own
  // line's list gives it, so all of them in one font.
  LineLayout first = line(run(U"של"));
  first.fonts = {kFace, "Frank Ruhl Libre"};
  LineLayout reordered = line(run(U"ום"));
  reordered.fonts = {"Frank Ruhl Libre", kFace};
  reordered.glyphs.transform([](PositionedGlyph& g) { g.font_index = 1; });
  reordered.baseline_y = 40;
  LineLayout again = first;
  again.baseline_y = 60;
  ASSERT_TRUE(again.fonts.shares_buffer_with(first.fonts));
  const std::string content = render(page({first, reordered, again, reordered}));
  const std::size_t noto_record = last_fonts->usage.by_family.at(kFace);
  const std::size_t frank_record = last_fonts->usage.by_family.at("Frank Ruhl Libre");
  EXPECT_TRUE(last_fonts->usage.usages[frank_record].order.empty());
  EXPECT_EQ(count(content, " Tf\n"), 1u) << content;
  EXPECT_EQ(count(content, "/" + last_fonts->resources[noto_record].resource_name + " 10 Tf\n"), 1u)
      << content;
  EXPECT_EQ(count(content, "[" + shown(noto_record, U"של") + "] TJ"), 2u) << content;
  EXPECT_EQ(count(content, "[" + shown(noto_record, U"ום") + "] TJ"), 2u) << content;
}

TEST(PageContent, FillColourWrittenOnlyOnChange) {
  const std::string same = render(page({line(run(U"של")), line(run(U"ום"))}));
  EXPECT_EQ(count(same, " k\n"), 1u);  // the page's initial black only

  auto glyphs = run(U"שלום");
  glyphs[1].color_index = 1;
  glyphs[3].color_index = 1;
  const std::string mixed = render(page({line(glyphs, {core::DeviceCmyk{0, 0, 0, 1}, kRed})}));
  EXPECT_EQ(count(mixed, "0 1 1 0 k\n"), 2u);
  EXPECT_EQ(count(mixed, "0 0 0 1 k\n"), 2u);  // the initial black and one change back
  EXPECT_EQ(count(mixed, "BT\n"), 1u);
  EXPECT_EQ(count(mixed, "] TJ\n"), 4u);

  const core::Color gold = core::Spot{"Gold", 1.7f, {0, 0.2f, 0.8f, 0}};
  const core::Color unnamed = core::Spot{"", 0.5f, {1, 0, 0, 0}};
  auto three = run(U"שלו");
  three[1].color_index = 1;
  three[2].color_index = 7;  // beyond the list: the first colour
  const std::string spot = render(page({line(three, {gold, unnamed})}));
  EXPECT_NE(spot.find("/CS_Spot1 cs\n1 scn\n"), std::string::npos) << spot;
  EXPECT_NE(spot.find("0.5 0 0 0 k\n"), std::string::npos) << spot;
}

TEST(PageContent, GlyphsThatCannotBeShownAreLeftOut) {
  auto glyphs = run(U"שלום");
  glyphs[1].height = 0;
  glyphs[2].height = std::nanf("");
  glyphs[3].glyph_id = noto().glyph_count() + 5;  // not in the subset
  auto beyond = glyph(U'☃', 30);
  beyond.font_index = 3;  // no such font, and the fallback face lacks the character
  glyphs.push_back(beyond);
  glyphs.push_back(glyph(U'ם', 60));
  const std::string content = render(page({line(glyphs)}));
  EXPECT_EQ(strings(content), 2u) << content;  // two strings
  EXPECT_EQ(count(content, "] TJ\n"), 1u);
}

TEST(PageContent, RiseAndUnderlines) {
  auto glyphs = run(U"שלום");
  glyphs[1].y = 4;
  const std::string rise = render(page({line(glyphs)}));
  EXPECT_NE(rise.find("4 Ts\n"), std::string::npos);
  EXPECT_EQ(count(rise, "0 Ts\n"), 1u);
  EXPECT_EQ(rise.find("0 Ts\nET"), std::string::npos);
  glyphs = run(U"שלום");
  glyphs[3].y = 4;
  EXPECT_NE(render(page({line(glyphs)})).find("0 Ts\nET"), std::string::npos);

  auto under = run(U"שלו");
  for (auto& g : under) g.underline = true;
  const std::string one = render(page({line(under)}));
  EXPECT_EQ(count(one, "\nS"), 1u);
  EXPECT_NE(one.find("ET\n0.59999996 w\n0 0 0 1 K\n85.035995 749.036 m\n"), std::string::npos)
      << one;
  under[2].color_index = 1;
  EXPECT_EQ(count(render(page({line(under, {core::DeviceCmyk{0, 0, 0, 1}, kRed})})), "\nS"), 2u);
  under = run(U"שלו");
  for (auto& g : under) g.underline = true;
  under[2].x += 0.6f;
  EXPECT_EQ(count(render(page({line(under)})), "\nS"), 2u);
  // Drawn in the order of its text, right to left, a word is still one line.
  auto backwards = word_line("שלו", {{U'ו', 4}, {U'ל', 2}, {U'ש', 0}});
  backwards.glyphs.transform([](PositionedGlyph& g) { g.underline = true; });
  const std::string rtl = render(page({backwards}));
  EXPECT_EQ(count(rtl, "\nS"), 1u) << rtl;
  EXPECT_NE(rtl.find("ET\n0.59999996 w\n0 0 0 1 K\n85.035995 749.036 m\n"), std::string::npos)
      << rtl;
}

TEST(PageContent, LinesWithoutGlyphs) {
  LineLayout missing;
  missing.text = "☃☃";
  missing.height = 12;
  EXPECT_EQ(render(page({missing})), "0 0 0 1 k");  // not even BT

  LineLayout heading;
  heading.text = "אב -";
  heading.height = 12;
  const std::string content = render(page({heading}));
  // Right-to-left text is shown in display order.
  EXPECT_NE(
      content.find("BT\n/F1 12 Tf\n1 0 0 1 85.035995 750.236 Tm\n" + shown(0, U"- בא") + " Tj\nET"),
      std::string::npos)
      << content;
  heading.text = "-";
  EXPECT_NE(render(page({heading})).find(shown(0, U"-") + " Tj"), std::string::npos);

  heading.height = std::numeric_limits<float>::infinity();
  EXPECT_EQ(render(page({heading})), "0 0 0 1 k");
}

TEST(PageContent, Folio) {
  PdfDocumentConfig config = quiet();
  config.page_numbers = true;
  PageLayout hebrew = page({line(run(U"ש"), {kRed})});
  hebrew.page_number_gematria = "יב";
  const std::string rtl = render(hebrew, config);
  const std::size_t folio = rtl.rfind("BT\n");
  ASSERT_NE(folio, std::string::npos);
  const std::string tail = rtl.substr(folio);
  EXPECT_NE(rtl.find("0 0 0 1 k\nBT\n/F2 10 Tf\n"), std::string::npos) << rtl;  // back to black
  // Right to left: the first character stands right of the second.
  const float x1 = std::stof(tail.substr(tail.find("1 0 0 1 ") + 8));
  const float x2 = std::stof(tail.substr(tail.find("1 0 0 1 ", tail.find("Tj")) + 8));
  EXPECT_GT(x1, x2);
  EXPECT_NE(tail.find(" 53.346 Tm"), std::string::npos);  // 25 pt above the trim bottom

  // Digits, which the built-in fallback face lacks, in a fallback face that has them.
  const auto david_bytes = typeset::builtin_font_bytes("David Libre");
  const sfnt::Face david = *sfnt::Face::parse(david_bytes);
  config.fallback_font = std::vector<std::uint8_t>(david_bytes.begin(), david_bytes.end());
  PageLayout digits = page({});
  digits.page_number_gematria = "12";
  const std::string ltr = render(digits, config);
  const float d1 = std::stof(ltr.substr(ltr.find("1 0 0 1 ") + 8));
  const float d2 = std::stof(ltr.substr(ltr.find("1 0 0 1 ", ltr.find("Tj")) + 8));
  EXPECT_LT(d1, d2);
  const auto advance = [&](char32_t c) {
    return *david.advance_width(*david.char_map().glyph_for(c)) *
           (1000.0f / david.head().units_per_em) / 1000 * 10;
  };
  EXPECT_NEAR(d1, (595.28f - advance(U'1') - advance(U'2')) * 0.5f + kTrim, 0.01f);
  EXPECT_NE(ltr.find(shown(0, U"1", david) + " Tj"), std::string::npos) << ltr;
  config.fallback_font.reset();

  PageLayout snowman = page({line(run(U"ש"), {kRed})});
  snowman.page_number_gematria = "☃";
  const std::string none = render(snowman, config);
  EXPECT_EQ(none.substr(none.size() - 12), "ET\n0 0 0 1 k");
}

TEST(PageContent, ImagesFromTheWrittenMap) {
  PageLayout p = page({});
  p.images.push_back(typeset::make_image_placement("a.png", {10, 20, 100, 50}, 10, 10, {}));
  p.images.push_back(typeset::make_image_placement("missing.png", {0, 0, 5, 5}, 1, 1, {}));
  p.images.push_back(typeset::make_image_placement("a.png", {0, 0, 0, std::nanf("")}, 1, 1, {}));
  const WrittenImages images{{"a.png", {"Im1", 12}}};
  EXPECT_EQ(render(p, quiet(), images),
            "0 0 0 1 k\nq\n100 0 0 50 38.346 800.236 cm\n/Im1 Do\nQ\n"
            "q\n1 0 0 1 28.346 869.236 cm\n/Im1 Do\nQ");
}

TEST(PageContent, WidenedLettersAreDrawnWide) {
  auto glyphs = run(U"שלום");
  glyphs[1].dilation = 2;
  glyphs[1].width += 2;
  for (std::size_t i = 2; i < glyphs.size(); ++i) glyphs[i].x += 2;
  const std::string content = render(page({line(glyphs)}));
  const float natural = glyphs[1].width - 2;
  EXPECT_NE(content.find(real_text(100.0f * glyphs[1].width / natural) + " Tz\n["),
            std::string::npos)
      << content;
  EXPECT_EQ(count(content, "100 Tz\n"), 1u);
  EXPECT_EQ(content.find("-"), std::string::npos);  // the next glyph follows without a gap
  EXPECT_EQ(render(page({line(run(U"שלום"))})).find("Tz"), std::string::npos);
}


// The order of the string operands' codes in the content, as text: each
// glyph of `line` in the order its code first appears (a glyph drawn twice
// counts at its first place).
std::u32string drawn_order(std::string_view content, std::u32string_view characters) {
  std::vector<std::pair<std::size_t, char32_t>> at;
  const PdfFontResource& font = last_fonts->resources[0];
  for (const char32_t ch : characters) {
    // Its glyph's own code, or a code of a copy of the glyph (a moved mark).
    std::vector<std::string> operands{shown(0, std::u32string(1, ch))};
    const std::uint32_t glyph = *noto().char_map().glyph_for(ch);
    for (const auto& [code, id] : font.second_ids) {
      if (code.glyph != glyph) continue;
      std::string operand;
      append_byte_string(operand, std::string{static_cast<char>(id >> 8), static_cast<char>(id)});
      operands.push_back(operand);
    }
    std::size_t first = std::string_view::npos;
    for (const std::string& operand : operands)
      first = std::min(first, content.find(operand.substr(1, operand.size() - 2)));
    if (first != std::string_view::npos) at.emplace_back(first, ch);
  }
  std::sort(at.begin(), at.end());
  std::u32string out;
  for (const auto& [_, ch] : at) out += ch;
  return out;
}

// A right-to-left line is drawn in the order of its text, a letter before
// its marks, so that readers that take glyphs as drawn read it as written.
// The ActualText of each span of a page's content, in drawing order.
std::vector<std::string> span_texts(std::string_view content) {
  std::vector<std::string> got;
  for (std::size_t at = content.find("/Span<</ActualText"); at != std::string::npos;
       at = content.find("/Span<</ActualText", at + 1)) {
    const std::size_t begin = at + 18;
    got.emplace_back(content.substr(begin, content.find(">>BDC\n", begin) - begin));
  }
  return got;
}

std::string actual_text(std::string_view utf8) {
  std::string out;
  append_utf16_literal(out, utf8);
  return out;
}

TEST(PageContent, GlyphsAreDrawnInTheOrderOfTheText) {
  struct Case {
    const char* what;
    LineLayout line;
    std::u32string order;  // distinct characters, as drawn
  };
  const Case cases[] = {
      {"right to left", word_line("אב גד", {{U'ד', 8}, {U'ג', 6}, {U' ', 4}, {U'ב', 2}, {U'א', 0}}),
       U"אב גד"},
      {"drawn left to right already", word_line("אב", {{U'א', 0}, {U'ב', 2}}), U"אב"},
      {"a letter before its marks",
       word_line("בְּג", {{U'ג', 6}, {0x05BC, 0}, {0x05B0, 0}, {U'ב', 0}}), U"ב\u05B0\u05BCג"},
  };
  for (const Case& c : cases) {
    const std::string content = render(page({c.line}));
    std::u32string distinct;
    for (const auto& g : c.line.glyphs)
      if (g.character && *g.character != U' ' && distinct.find(*g.character) == std::u32string::npos)
        distinct += *g.character;
    std::u32string want;
    for (const char32_t ch : c.order)
      if (ch != U' ') want += ch;
    EXPECT_EQ(drawn_order(content, distinct), want) << c.what << "\n" << content;
  }
}

TEST(PageContent, WordsThatTheirGlyphsDoNotGiveBackCarryTheirText) {
  struct Case {
    const char* what;
    std::vector<LineLayout> lines;
    std::vector<std::string> spans;  // the ActualText of each span, in drawing order
  };
  // A glyph drawn for another character than its own, as a right-to-left
  // "(" is drawn with the glyph of ")".
  const auto drawn_as = [](LineLayout l, char32_t ch, char32_t as) {
    l.glyphs.transform([&](PositionedGlyph& g) {
      if (g.character == ch) g.glyph_id = *noto().char_map().glyph_for(as);
    });
    return l;
  };
  Case cases[] = {
      {"a right-to-left word", {word_line("אב גד", {{U'ד', 8}, {U'ג', 6}, {U' ', 4}, {U'ב', 2},
                                                     {U'א', 0}})},
       {}},
      {"a pointed word",
       {word_line("אִב גד", {{U'ד', 10}, {U'ג', 8}, {U' ', 6}, {U'ב', 4}, {0x05B4, 0}, {U'א', 0}})},
       {}},
      {"marks in another order than the text's, the same after NFC",
       {word_line("בּ\u05B0", {{0x05B0, 0}, {0x05BC, 0}, {U'ב', 0}})}, {}},
      {"a glyph first seen standing for another character",
       {drawn_as(word_line("אג", {{U'ג', 2}, {U'א', 0}}), U'א', U'ב'),
        word_line("בג", {{U'ג', 2}, {U'ב', 0}})},
       {"בג"}},
      {"a glyph left out", {word_line("אבג", {{U'ג', 4}, {U'ב', 2}, {U'א', 0}})}, {"אבג"}},
      {"text and glyphs that tell different words claim nothing",
       {word_line("אִב גד", {{U'ב', 4}, {0x05B4, 0}, {U'א', 0}})}, {}},
  };
  // A glyph id beyond any face is left out: its word is not read back whole.
  cases[4].lines[0].glyphs.transform([](PositionedGlyph& g) {
    if (g.cluster == 2) g.glyph_id = 0x10000;
  });
  for (const Case& c : cases) {
    const std::string content = render(page(c.lines));
    std::vector<std::string> want;
    for (const std::string& s : c.spans) want.push_back(actual_text(s));
    EXPECT_EQ(span_texts(content), want) << c.what << "\n" << content;
    EXPECT_EQ(count(content, "BDC\n"), count(content, "EMC\n")) << c.what;
  }
}

TEST(PageContent, ASpanEnclosesItsWordsGlyphsOnly) {
  const std::string content = render(page({word_line("אבג דה", {{U'ה', 8}, {U'ד', 6}, {U' ', 5},
                                                                {U'ג', 4}, {U'ב', 2}, {U'א', 0}})}));
  EXPECT_EQ(content.find("BDC"), std::string::npos);
  auto lost = word_line("אבג דה", {{U'ה', 8}, {U'ד', 6}, {U' ', 5}, {U'ג', 4}, {U'ב', 2},
                                   {U'א', 0}});
  lost.glyphs.transform([](PositionedGlyph& g) {
    if (g.cluster == 2) g.glyph_id = 0x10000;
  });
  const std::string spanned = render(page({lost}));
  const std::size_t bdc = spanned.find("BDC\n");
  const std::size_t emc = spanned.find("EMC\n");
  ASSERT_NE(bdc, std::string::npos);
  ASSERT_NE(emc, std::string::npos);
  const std::string inside = spanned.substr(bdc, emc - bdc);
  EXPECT_NE(inside.find(shown(0, U"א")), std::string::npos) << spanned;
  EXPECT_EQ(inside.find(shown(0, U"ד")), std::string::npos) << spanned;
  EXPECT_GT(spanned.find(shown(0, U"ד")), emc) << spanned;
}

// A word joiner is shaped to the space glyph at no width: drawn, it would
// read as a space, and marked first it would make every space read as a
// joiner. It is neither; the text it belongs to comes back from a span about
// it, as small as carries it, so that a reader that reverses a right-to-left
// span still gets the letters in order.
TEST(PageContent, JoinersAreNotDrawnButCarriedBySpans) {
  const char32_t wj = 0x2060;
  struct Case {
    const char* what;
    LineLayout line;      // glyphs in visual order, clusters the text's byte offsets
    std::vector<std::string> spans;
    std::u32string inside;  // the characters drawn inside the first span
  };
  const Case cases[] = {
      {"joiners about a hyphen",
       word_line("ה\u2060-\u2060א ב", {{U'ב', 12}, {U' ', 11}, {U'א', 9}, {wj, 6},
                                        {'-', 5}, {wj, 2}, {U'ה', 0}}),
       {"\u2060-\u2060"}, U"-"},
      {"joiners about a maqaf, and a word without",
       word_line("ו\u2060\u05BE\u2060יה גד", {{U'ד', 17}, {U'ג', 15}, {U' ', 14}, {U'ה', 12},
                                             {U'י', 10}, {wj, 7}, {0x05BE, 5}, {wj, 2}, {U'ו', 0}}),
       {"\u2060\u05BE\u2060"}, U"\u05BE"},
      {"a joiner between letters goes with the letter after it",
       word_line("א\u2060בג", {{U'ג', 7}, {U'ב', 5}, {wj, 2}, {U'א', 0}}), {"\u2060ב"}, U"ב"},
      {"a joiner ending the word goes with the letter before it",
       word_line("אב\u2060", {{wj, 4}, {U'ב', 2}, {U'א', 0}}), {"ב\u2060"}, U"ב"},
  };
  const std::uint32_t space = *noto().char_map().glyph_for(U' ');
  for (const Case& c : cases) {
    LineLayout joined = c.line;
    joined.glyphs.transform([&](PositionedGlyph& g) {
      if (g.character == wj) {
        g.glyph_id = space;
        g.width = 0;
      }
    });
    const std::string content = render(page({joined}));
    EXPECT_LE(count(content, shown(0, U" ")), 1u) << c.what << "\n" << content;  // real spaces
    EXPECT_NE(last_fonts->usage.usages[0].glyph_unicode[space], wj) << c.what;
    std::vector<std::string> want;
    for (const std::string& t : c.spans) want.push_back(actual_text(t));
    EXPECT_EQ(span_texts(content), want) << c.what << "\n" << content;
    const std::size_t bdc = content.find("BDC\n"), emc = content.find("EMC\n");
    ASSERT_LT(bdc, emc) << c.what;
    const std::string inside = content.substr(bdc, emc - bdc);
    EXPECT_EQ(strings(inside), 1u) << c.what << "\n" << content;
    EXPECT_NE(inside.find(shown(0, c.inside)), std::string::npos) << c.what << "\n" << content;
  }
}

// A face draws a right-to-left parenthesis with the other parenthesis's
// glyph. Each use gets a code whose ToUnicode entry is the character it
// stands for: the first use of a glyph its own code, a use for the other
// parenthesis a second code, a copy of the glyph.
TEST(PageContent, AGlyphDrawnForBothParenthesesHasACodeForEach) {
  static const sfnt::Face frank =
      *sfnt::Face::parse(typeset::builtin_font_bytes("Frank Ruhl Libre"));
  const sfnt::CharMap cmap = frank.char_map();
  const std::uint32_t open = *cmap.glyph_for(U'(');
  const std::uint32_t close = *cmap.glyph_for(U')');
  // Glyphs of the face at their advances, each drawn for `drawn`'s glyph.
  const auto in_frank = [&](LineLayout l, std::map<char32_t, char32_t> drawn) {
    l.fonts = {"Frank Ruhl Libre"};
    float x = 0;
    l.glyphs.transform([&](PositionedGlyph& g) {
      const auto as = drawn.find(*g.character);
      g.glyph_id = *cmap.glyph_for(as == drawn.end() ? *g.character : as->second);
      g.x = x;
      g.width = *frank.advance_width(static_cast<std::uint16_t>(g.glyph_id)) * g.height /
                frank.head().units_per_em;
      x += g.width;
    });
    return l;
  };
  // "(א)" right to left: "(" drawn at the right with the glyph of ")".
  const LineLayout rtl = in_frank(word_line("(א)", {{U')', 3}, {U'א', 1}, {U'(', 0}}),
                                  {{U'(', U')'}, {U')', U'('}});
  const LineLayout ltr = in_frank(word_line("(ב)", {{U'(', 0}, {U'ב', 1}, {U')', 3}}), {});
  const std::string content = render(page({rtl, ltr, rtl}));

  const PdfFontResource& font = last_fonts->resources[0];
  ASSERT_EQ(font.second_ids.size(), 2u);
  const std::uint16_t open_again = font.second_ids.at({static_cast<std::uint16_t>(open), U'(', {}});
  const std::uint16_t close_again =
      font.second_ids.at({static_cast<std::uint16_t>(close), U')', {}});
  const auto& to_unicode = font.subset.to_unicode;
  EXPECT_EQ(to_unicode.at(*font.subset_id(close)), U'(');
  EXPECT_EQ(to_unicode.at(*font.subset_id(open)), U')');
  EXPECT_EQ(to_unicode.at(open_again), U'(');
  EXPECT_EQ(to_unicode.at(close_again), U')');
  // Each copy is drawn at its glyph's advance.
  EXPECT_EQ(font.widths.at(open_again), font.widths.at(*font.subset_id(open)));
  EXPECT_EQ(font.subset.widths, font.widths);

  const auto code = [](std::uint32_t id) {
    return std::string{static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)};
  };
  std::string second_line;
  append_byte_string(second_line, code(open_again) +
                                      code(*font.subset_id(*cmap.glyph_for(U'ב'))) +
                                      code(close_again));
  EXPECT_NE(content.find("[" + second_line + "] TJ"), std::string::npos) << content;
  // Every word reads back from its codes: no span is needed.
  EXPECT_EQ(content.find("ActualText"), std::string::npos) << content;
}

// Readers that order a right-to-left line by the glyphs' origins and then
// reverse it give a mark whose origin lies right of its letter's before the
// letter, and one far left of it after a space. A mark of a right-to-left
// letter is drawn from a copy whose outline is moved so that its origin
// stands just left of the letter's; the ink stays where the layout put it,
// a raised mark's rise in the outline too. Other marks are drawn as they are.
TEST(PageContent, AMarkOfARightToLeftLetterIsDrawnFromACopyStandingJustLeftOfIt) {
  const auto cluster_of = [](std::vector<PositionedGlyph> glyphs) {
    for (PositionedGlyph& g : glyphs) g.cluster = 0;
    return glyphs;
  };
  const auto at = [](PositionedGlyph g, float y) {
    g.y = y;
    return g;
  };
  struct Case {
    const char* what;
    std::vector<PositionedGlyph> glyphs;  // visual order
    std::size_t mark;                     // the mark's index, or npos for no copy
  };
  constexpr std::size_t kNone = std::string::npos;
  const Case cases[] = {
      {"a point under the letter", cluster_of({glyph(0x05B8, 2.5f), glyph(U'ב', 0)}), 0},
      {"a point left of the letter's origin", cluster_of({glyph(0x05B9, -1.2f), glyph(U'ר', 0)}),
       0},
      {"a raised accent", cluster_of({at(glyph(0x0599, 0.4f), 1.75f), glyph(U'ת', 0)}), 0},
      {"a lowered point", cluster_of({glyph(U'ל', 0), at(glyph(0x05B0, 2), -0.3f)}), 1},
      {"a Latin accent", cluster_of({glyph(U'e', 0), glyph(0x0301, 2.2f)}), kNone},
      {"two letters in one cluster", cluster_of({glyph(0x05B4, 2), glyph(U'ב', 0), glyph(U'א', 6)}),
       kNone},
  };
  const std::uint16_t upem = noto().head().units_per_em;
  for (const Case& c : cases) {
    std::vector<std::optional<MarkShift>> shifts;
    const bool any = mark_shifts(c.glyphs, FaceUnits{{}, upem}, shifts);
    ASSERT_EQ(any, c.mark != kNone) << c.what;
    if (!any) continue;
    for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
      if (i != c.mark) {
        EXPECT_FALSE(shifts[i].has_value()) << c.what << ", glyph " << i;
      }
    }
    ASSERT_TRUE(shifts[c.mark].has_value()) << c.what;
    const PositionedGlyph& mark = c.glyphs[c.mark];
    const PositionedGlyph& letter = c.glyphs[1 - c.mark];
    const double unit = mark.height / upem;
    const double origin = mark.x - shifts[c.mark]->dx * unit;
    EXPECT_LE(origin, letter.x - kMarkShiftMargin + 1e-6) << c.what;
    EXPECT_GT(origin, letter.x - kMarkShiftMargin - unit) << c.what;
    EXPECT_NEAR(shifts[c.mark]->dy * unit, mark.y, unit / 2) << c.what;

    // Drawn: the copy's code, whose ToUnicode entry is the mark, and no rise.
    LineLayout l = line(c.glyphs);
    const std::string content = render(page({l}));
    const PdfFontResource& font = last_fonts->resources[0];
    const auto copy = font.second_id(mark.glyph_id, *mark.character, *shifts[c.mark]);
    ASSERT_TRUE(copy.has_value()) << c.what;
    EXPECT_EQ(font.shifted.at(*copy), *shifts[c.mark]) << c.what;
    EXPECT_EQ(font.subset.to_unicode.at(*copy), *mark.character) << c.what;
    EXPECT_EQ(content.find("Ts"), std::string::npos) << c.what << "\n" << content;
  }
}

TEST(PrinterMarks, NoteSeparatorAndColumnRules) {
  PageLayout p;
  p.dimensions = {0, 0, 595.28f, 841.89f};
  const LineLayout text = line(run(U"ש"));
  p.frames.push_back(testing::frame("footnote", {50, 500, 300, 50}, {text}, 10));
  p.frames.push_back(testing::frame("main", {50, 60, 300, 400}, {text}, 10));
  p.frames.push_back(testing::frame("sources", {50, 300, 60, 50}, {text}, 10));
  p.frames.push_back(testing::frame("notes", {50, 700, 300, 50}, {}, 10));  // no lines
  p.frames.push_back(testing::frame("Notes", {50, 710, 300, 50}, {text}, 10));
  p.frames.push_back(testing::frame("biurim-extra", {50, 720, 300, 50}, {text}, 10));
  std::string out;
  draw_note_separator_rules(p, kTrim, kTrim, p.dimensions.height, out);
  // The topmost (y 300, 60 wide) gets 0.5 pt and the 24 pt minimum; the one
  // at y 500 gets 0.35 pt and 0.18 x 300 = 54 pt.
  EXPECT_EQ(out,
            "0.5 w\n0 0 0 1 K\n114.34601 572.736 m\n138.34601 572.736 l\nS\n"
            "0.35 w\n0 0 0 1 K\n324.346 372.73602 m\n378.346 372.73602 l\nS\n");

  p.column_rules.push_back({297.64f, 70.87f, 297.64f, 570.87f});
  out.clear();
  draw_column_rules(p, kTrim, kTrim, p.dimensions.height, out);
  EXPECT_EQ(out, "0.4 w\n0 0 0 0.65 K\n325.98602 799.366 m\n325.98602 299.36603 l\nS\n");
  p.column_rules.clear();
  out.clear();
  draw_column_rules(p, kTrim, kTrim, p.dimensions.height, out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vmr::pdf

namespace vmr::pdf {
namespace {

// Lines of one word each leave justification nothing but the dilatable
// letters to widen; the typesetter records the widening and the stream draws
// those letters wide.
TEST(PageContent, JustifiedWordsDrawTheirDilatableLettersWide) {
  auto lines = testing::paragraph_lines("אדמה הדלת אהלם ברכה", kFace, 12, 40, true);
  ASSERT_GE(lines.size(), 3u);
  std::size_t widened = 0;
  for (const auto& l : lines)
    for (const auto& g : l.glyphs) widened += g.dilation > 0 ? 1 : 0;
  ASSERT_GT(widened, 0u);
  for (const auto& g : lines.back().glyphs)
    EXPECT_EQ(g.dilation, 0.0f);  // the last line is not justified
  const std::string content = render(page(lines));
  EXPECT_EQ(count(content, "100 Tz\n"), widened);
}

}  // namespace
}  // namespace vmr::pdf
