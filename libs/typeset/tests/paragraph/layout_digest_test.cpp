// Pins the glyphs and line breaks of two documents, so that work on the speed
// of paragraph layout (shaping, word items, the memo, line assembly) cannot
// change what is set. The figures were taken from the layout as it stood
// before that work; a change meant to move glyphs or breaks sets them anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../../bench/layout_digest.hpp"
#include "../../../bench/running_text_generator.hpp"
#include "font_test_files.hpp"
#include "paragraph_fixture.hpp"
#include "shaping/shaped_word_cache.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

std::vector<std::vector<LineLayout>> lay_out(const core::DocumentRoot& document, float width) {
  const TypesetEngine engine(read_page_setup(document), testing::font_store());
  std::vector<ParagraphWorkItem> items;
  const core::Flow& flow = document.sections[0].flows[0];
  for (std::size_t i = 0; i < flow.paragraphs.size(); ++i)
    items.push_back({&flow.paragraphs[i], 0, i, width, flow.id});
  return layout_paragraphs_cached(engine, document, items);
}

std::string hex(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

core::TextSpan span(std::size_t start, std::size_t end, core::CharacterFormat format) {
  return core::TextSpan{start, end, std::move(format)};
}

// Paragraphs that take every road of word items and line assembly: spans of
// colour, size, scale, weight, slant, underline, face, letter variants,
// features and baseline shift; mixed and left-to-right text; characters the
// faces lack; a run of marks long enough to be shaped in pieces; each
// alignment, optical margins, a drop cap, style patches and a blank
// paragraph.
core::DocumentRoot varied_document() {
  core::DocumentRoot document;
  core::ParagraphStyle body = core::default_body_style();
  body.id = "body";
  body.name = "Body";
  body.font_size_pt = 12;
  body.line_height_pt = 16;
  body.alignment = core::Alignment::Justified;
  core::ParagraphStyle centred = body;
  centred.id = "centred";
  centred.alignment = core::Alignment::Center;
  centred.optical_margin = core::OpticalMarginConfig{true, 1.0f, true, true};
  core::ParagraphStyle latin = body;
  latin.id = "latin";
  latin.alignment = core::Alignment::Left;
  latin.direction = core::Direction::Ltr;
  latin.font_family = "David Libre";
  core::ParagraphStyle dropped = body;
  dropped.id = "dropped";
  dropped.drop_cap = core::DropCapConfig{};
  dropped.drop_cap->enabled = true;
  core::ParagraphStyle right = body;
  right.id = "right";
  right.alignment = core::Alignment::Right;
  right.opentype_features = core::FeatureSettings{{"ss02", 1}};
  document.paragraph_styles = {body, centred, latin, dropped, right};

  const std::string pointed =
      "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ וְהָאָרֶץ הָיְתָה תֹהוּ וָבֹהוּ "
      "וְחֹשֶׁךְ עַל פְּנֵי תְהוֹם וְרוּחַ אֱלֹהִים מְרַחֶפֶת עַל פְּנֵי הַמָּיִם";
  const std::string cantillated =
      "וַיִּקְרָ֨א אֱלֹהִ֤ים ׀ לָאוֹר֙ י֔וֹם וְלַחֹ֖שֶׁךְ קָ֣רָא לָ֑יְלָה וַֽיְהִי־עֶ֥רֶב וַֽיְהִי־בֹ֖קֶר "
      "י֥וֹם אֶחָֽד׃ וַיֹּ֣אמֶר אֱלֹהִ֔ים יְהִ֥י רָקִ֖יעַ בְּת֣וֹךְ הַמָּ֑יִם";
  std::string marks = "אב";
  for (int i = 0; i < 300; ++i) marks += "\u05B8";
  marks += " גד " + pointed;

  struct Text {
    const char* style;
    std::string text;
    std::vector<core::TextSpan> spans;
    std::vector<core::StylePatch> patches;
  };
  core::CharacterFormat red;
  red.color = core::Rgb{1, 0, 0};
  core::CharacterFormat large;
  large.font_size_pt = 16;
  large.font_weight = 700;
  core::CharacterFormat slanted;
  slanted.italic = true;
  slanted.underline = true;
  slanted.baseline_shift_pt = 2;
  core::CharacterFormat rabbati;
  rabbati.masoretic_variant = core::MasoreticVariant::Rabbatai;
  core::CharacterFormat teluyah;
  teluyah.masoretic_variant = core::MasoreticVariant::Teluyah;
  core::CharacterFormat david;
  david.font_family = "David Libre";
  david.font_scale = 0.8f;
  david.opentype_features = core::FeatureSettings{{"kern", 0}, {"ss01", 1}};
  core::StylePatch bigger;
  bigger.font_size_pt = 13;
  bigger.opentype_features = core::FeatureSettings{{"liga", 0}};

  const std::vector<Text> texts = {
      {"body",
       pointed + " " + pointed,
       {span(0, 1, rabbati), span(3, 20, red), span(25, 40, large), span(50, 70, slanted),
        span(80, 81, teluyah), span(90, 130, david)},
       {}},
      {"body", cantillated + " " + cantillated, {}, {}},
      {"body",
       "אמר רבי יוחנן (Genesis 1:1-3, p. 42) שנאמר \"In the beginning\" 1234 — סוף.",
       {},
       {}},
      {"latin",
       "In the beginning God created the heaven and the earth, and the earth was without form; "
       "fi fl ffi office — 1.2.3 «quoted» text with ăccents and Ωmega.",
       {},
       {}},
      {"centred", "«" + pointed + "», אמר: " + pointed + "!", {}, {}},
      {"dropped", pointed + " " + cantillated, {}, {}},
      {"right", cantillated, {}, {bigger}},
      {"body", "漢字 αβγ " + pointed + " ☃☃", {}, {}},
      {"body", marks, {}, {}},
      {"body", "   ", {}, {}},
      {"missing-style", pointed, {}, {}},
  };
  core::SectionNode section;
  core::Flow flow{"main", core::FlowType::Main, {}, std::nullopt, std::nullopt};
  std::uint64_t id = 1;
  for (const Text& t : texts) {
    core::ParagraphNode p = testing::paragraph(t.text);
    p.id = core::Ulid{3, id++};
    p.style_id = t.style;
    p.spans = t.spans;
    p.style_patches = t.patches;
    flow.paragraphs.push_back(std::move(p));
  }
  section.flows.push_back(std::move(flow));
  document.sections.push_back(std::move(section));
  return document;
}

TEST(LayoutDigest, GlyphsAndBreaksStayAsTheyWere) {
  // The varied text holds characters that only the machine's fonts have.
  const test::SystemFacesOff no_system_faces;
  const core::DocumentRoot book = bench::generate_running_text_book(160);
  const float width = page_content_area(read_page_setup(book), false).width;
  const core::DocumentRoot varied = varied_document();
  for (const bool memo : {false, true}) {
    set_shaped_word_cache_enabled(memo);
    const auto book_lines = lay_out(book, width);
    const auto varied_lines = lay_out(varied, 280);
    EXPECT_EQ(hex(bench::layout_digest(book_lines)), "b6616a346e5b23d1") << "memo " << memo;
    EXPECT_EQ(hex(bench::layout_digest(varied_lines)), "d5b105e3891aa7bc") << "memo " << memo;
  }
  set_shaped_word_cache_enabled(true);
}

}  // namespace
}  // namespace vmr::typeset
