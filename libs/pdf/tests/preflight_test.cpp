/*
 * Runs the preflight over small hand-made documents, font stores and page layouts, and compares
 * statuses, summaries and detail lines with exact expected values. The helpers build the inputs: a
 * document carries styles, text and spans for the font and colour checks, while page layouts carry
 * what was placed, such as images, frames, diagnostics and glyphs. A test reads its result through
 * the check's id or through a fixed index into the report, and the first test pins the order those
 * indexes rely on. The built-in font store is shared, so a test that needs other faces changes a
 * copy of it. Two tests compute the expected Hebrew flags with a plain character-by-character loop
 * and compare them with the analysis.
 */
#include "vmr/pdf/preflight.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "image_fixtures.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::pdf {
namespace {

using typeset::PageLayout;

// Built on the first call and then shared by the tests through a const reference, so no test can
// alter the faces another one sees.
const typeset::FontStore& store() {
  static const typeset::FontStore s = typeset::build_font_store();
  return s;
}

// Starts from the default body style, so a test varies only id, family and colour. The default
// colour is black alone, 100% ink in total, which stays clear of the ink limits tested below.
core::ParagraphStyle style(std::string id, std::string family,
                           core::Color color = core::DeviceCmyk{0, 0, 0, 1}) {
  core::ParagraphStyle s = core::default_body_style();
  s.id = std::move(id);
  s.font_family = std::move(family);
  s.color = color;
  return s;
}

// Span bounds are character indexes, not byte offsets, which matters for the two-byte Hebrew
// letters in these texts.
core::ParagraphNode paragraph(std::string style_id, std::string text,
                              std::vector<core::TextSpan> spans = {}) {
  core::ParagraphNode p;
  p.style_id = std::move(style_id);
  p.text = std::move(text);
  p.spans = std::move(spans);
  return p;
}

// Puts all paragraphs into one flow of one section. The section and the flow exist even when no
// paragraphs are given, so a style can be tested without text that uses it.
core::DocumentRoot document(std::vector<core::ParagraphStyle> styles,
                            std::vector<core::ParagraphNode> paragraphs = {}) {
  core::DocumentRoot doc;
  doc.paragraph_styles = std::move(styles);
  core::Flow flow;
  flow.id = "main";
  flow.paragraphs = std::move(paragraphs);
  core::SectionNode section;
  section.flows.push_back(std::move(flow));
  doc.sections.push_back(std::move(section));
  return doc;
}

// A4 in points, 210 x 297 mm at 72 pt to the inch. The overset test measures its frames against
// this height of 841.89.
PageLayout a4_page() {
  PageLayout page;
  page.dimensions = {0, 0, 595.28f, 841.89f};
  return page;
}

// The reference points into the report, so the report has to outlive it; callers keep the report
// in a variable. An unknown id throws, which fails the test rather than comparing against a wrong
// check.
const PreflightCheck& check(const PreflightReport& report, std::string_view id) {
  for (const PreflightCheck& c : report.checks)
    if (c.id == id) return c;
  throw std::runtime_error("no check " + std::string(id));
}

// No pages, no text and no images: geometry is the one check named here that treats nothing as an
// error, the others pass because they find nothing to object to.
TEST(Preflight, EmptyPageListFailsOnGeometry) {
  const PreflightReport r = build_preflight_report({}, {}, store(), default_pdf_document_config());
  EXPECT_EQ(r.total_pages, 0u);
  // One failing check decides the overall status, although the other checks named below pass.
  EXPECT_EQ(r.overall_status, CheckStatus::Fail);
  EXPECT_EQ(r.profile_name, "FOGRA39");
  EXPECT_EQ(r.pdfx_standard, "PDF/X-1a:2001");
  // Has to stop the test on a mismatch, because the loop indexes both lists with the same counter.
  ASSERT_EQ(r.checks.size(), kPreflightChecks.size());
  // The report must list its checks in the order of the table. Tests further down rely on it when
  // they take checks[0] for fonts, checks[2] for geometry, checks[3] for images and checks[4] for
  // columns.
  for (std::size_t i = 0; i < kPreflightChecks.size(); ++i) {
    EXPECT_EQ(r.checks[i].id, kPreflightChecks[i].id);
    EXPECT_EQ(r.checks[i].category, kPreflightChecks[i].category);
    EXPECT_EQ(r.checks[i].title, kPreflightChecks[i].title);
  }
  const PreflightCheck& geometry = check(r, "geometry");
  EXPECT_EQ(geometry.status, CheckStatus::Fail);
  EXPECT_EQ(geometry.summary, "Invalid or empty page TrimBox dimensions");
  EXPECT_EQ(geometry.details, std::vector<std::string>{"Invalid or empty page TrimBox dimensions"});
  EXPECT_EQ(check(r, "images").summary, "No raster images placed (vector-only text)");
  EXPECT_EQ(check(r, "columns").summary, "Column bottoms aligned within <= 2.0pt tolerance");
  EXPECT_EQ(check(r, "pagination").summary, "0 page(s) free of frame overset");
  EXPECT_EQ(check(r, "fonts").summary, "All referenced fonts embedded & licensed (TrueType glyf)");
  EXPECT_EQ(check(r, "color").summary, "FOGRA39 (GCR TAC <= 300%)");
  for (const char* id : {"fonts", "color", "images", "columns", "pagination"})
    EXPECT_EQ(check(r, id).status, CheckStatus::Pass) << id;
}

TEST(Preflight, FontCoverage) {
  // U+05D1 bet, U+05B0 sheva, U+0591 etnahta.
  const std::string pointed = "\xD7\x91\xD6\xB0";
  // Only the lead byte tells the letter from the mark: D7 91 decodes to U+05D1 and D6 91 to
  // U+0591.
  const std::string cantillated = "\xD7\x91\xD6\x91";
  typeset::FontStore custom = store();
  // The added families all borrow the same real face and differ only in their analysis entry, so a
  // different verdict has to come from the analysis.
  custom.faces["Half Pointed"] = custom.faces.at("Noto Serif Hebrew");
  custom.faces["Almost Half"] = custom.faces.at("Noto Serif Hebrew");
  // A copy of the real analysis, changed step by step below. Each state is stored before the next
  // change, so the order of these lines decides which figures a family gets.
  typeset::FontAnalysis half = *typeset::lookup_font_info(store(), "Noto Serif Hebrew");
  half.niqqud_coverage_pct = 50.0f;
  custom.analyses["Half Pointed"] = half;
  // Just under the limit of 50, which itself still passes.
  half.niqqud_coverage_pct = 49.9f;
  custom.analyses["Almost Half"] = half;
  custom.faces["Latin Only"] = custom.faces.at("Noto Serif Hebrew");
  typeset::FontAnalysis latin = half;
  // Letters are absent and niqqud is at 0, so pointed text in this family must report both, while
  // Latin text in it must report nothing.
  latin.has_hebrew_letters = false;
  latin.niqqud_coverage_pct = 0;
  custom.analyses["Latin Only"] = latin;
  struct Case {
    const char* name;
    core::DocumentRoot doc;
    std::vector<std::string> details;
    CheckStatus status;
    std::string summary;
  };
  // The text of the case that uses these has two characters, so the second span ends well past it.
  // It still counts: one paragraph and two spans give the 3 in the expected detail.
  core::TextSpan two{0, 1, {}}, three{1, 9, {}};
  two.format.font_family = "Nope";
  three.format.font_family = "Nope";
  // A family that is not installed fails even when no paragraph uses it. An installed one is
  // judged only for the kinds of Hebrew its text contains: missing letters fail, missing marks
  // only warn.
  const std::vector<Case> cases = {
      {"unused style of a family that is not installed",
       document({style("s", "Nope")}),
       {"Nope (0 paragraphs): font not installed/embedded"},
       CheckStatus::Fail,
       "1 missing or unembeddable font(s) detected"},
      {"a paragraph and two spans of its own family",
       document({style("s", "Nope")}, {paragraph("s", "\xD7\x90x", {two, three})}),
       {"Nope (3 paragraphs): font not installed/embedded, missing Hebrew letters"},
       CheckStatus::Fail,
       "1 missing or unembeddable font(s) detected"},
      {"blank family is not counted",
       document({style("s", "  ")}, {paragraph("s", "abc")}),
       {},
       CheckStatus::Pass,
       "All referenced fonts embedded & licensed (TrueType glyf)"},
      {"a family that is not installed, used for Latin",
       document({style("s", "DejaVu Nothing")}, {paragraph("s", "abc")}),
       {"DejaVu Nothing (1 paragraphs): font not installed/embedded"},
       CheckStatus::Fail,
       "1 missing or unembeddable font(s) detected"},
      {"an installed face without Hebrew, used for Latin",
       document({style("s", "Latin Only")}, {paragraph("s", "abc")}),
       {},
       CheckStatus::Pass,
       "All referenced fonts embedded & licensed (TrueType glyf)"},
      {"the same face used for Hebrew",
       document({style("s", "Latin Only")}, {paragraph("s", pointed)}),
       {"Latin Only (1 paragraphs): missing Hebrew letters, missing Niqqud"},
       CheckStatus::Fail,
       "1 missing or unembeddable font(s) detected"},
      {"Frank Ruhl Libre has no cantillation",
       document({style("s", "Frank Ruhl Libre")}, {paragraph("s", cantillated)}),
       {"Frank Ruhl Libre (1 paragraphs): missing Taamim"},
       CheckStatus::Warning,
       "1 font glyph-coverage warning(s) detected"},
      {"Noto Serif Hebrew covers everything",
       document({style("s", "Noto Serif Hebrew")}, {paragraph("s", pointed + cantillated)}),
       {},
       CheckStatus::Pass,
       "All referenced fonts embedded & licensed (TrueType glyf)"},
      {"niqqud coverage of exactly 50%",
       document({style("s", "Half Pointed")}, {paragraph("s", pointed)}),
       {},
       CheckStatus::Pass,
       "All referenced fonts embedded & licensed (TrueType glyf)"},
      {"niqqud coverage of 49.9%",
       document({style("s", "Almost Half")}, {paragraph("s", pointed)}),
       {"Almost Half (1 paragraphs): missing Niqqud"},
       CheckStatus::Warning,
       "1 font glyph-coverage warning(s) detected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // There are no pages, so geometry fails in each case; only the fonts check and the list of
    // font issues are compared.
    const PreflightReport r =
        build_preflight_report(c.doc, {}, custom, default_pdf_document_config());
    const PreflightCheck& fonts = check(r, "fonts");
    EXPECT_EQ(fonts.details, c.details);
    EXPECT_EQ(fonts.status, c.status);
    EXPECT_EQ(fonts.summary, c.summary);
    // In these cases each issue yields exactly one detail line, however many things the family
    // lacks.
    EXPECT_EQ(r.missing_fonts.size(), c.details.size());
  }
}

// A family that is not installed reports which kinds of Hebrew its text
// uses; the flags must be those of decoding every character, whatever the
// bytes (a bad sequence is read one byte at a time).
TEST(Preflight, HebrewUsageOfAnyBytes) {
  // Joined in pairs below, so that a cut sequence also meets the start of another text. D7
  // followed by D6 B0, for example, is a lone lead byte and then a sheva, which must still be
  // found.
  const std::vector<std::string> texts = {
      "",
      "abc",
      "\xD7\x90",                  // alef
      "\xD6\xB0",                  // sheva
      "\xD6\x91",                  // etnahta
      "\xD7\xAA\xD6\xBC\xD6\xAF",  // tav, dagesh, the last of the taamim
      "\xD7\x87\xD7\x81\xD7\x82",  // qamats qatan, shin and sin dots
      "\xD6\x90\xD6\xB0\xD7\xAB",  // just outside: U+0590, U+05EB around a sheva
      "\xD7",                      // a lead byte at the end
      "\xD7\x41\xD6",              // a lead byte without its continuation
      "\xE0\xD7\x90",              // a bad lead before a letter
      "\xF0\x90\xD6\x91\xD7",      // a cut four-byte sequence before etnahta
      "\xC0\x80\xED\xA0\x80",      // overlong and surrogate forms
      "\xE2\x96\x97\xD7\x90x",     // continuation bytes 0x96 and 0x97, then alef
  };
  // The reference answer, decoding from the front with no shortcuts. It moves on by the decoded
  // length, so a bad byte is stepped over and the character after it is read from its own start.
  const auto decoded = [](std::string_view text) {
    // The family is absent and one paragraph uses it, whatever the text holds. For an absent
    // family a flag therefore means that the text uses that kind of character.
    FontCoverageIssue usage{"Nope", true, false, false, false, 1};
    for (std::size_t at = 0; at < text.size();) {
      const utf8::Decoded d = utf8::decode(text, at);
      at += d.length;
      const char32_t c = d.code_point;
      // Flags only accumulate, so one character in range is enough. Letters run from U+05D0 to
      // U+05EA, so the U+05EB in the samples must leave this flag clear.
      usage.missing_hebrew_coverage |= c >= 0x05D0 && c <= 0x05EA;
      usage.missing_niqqud_coverage |=
          (c >= 0x05B0 && c <= 0x05BC) || c == 0x05C1 || c == 0x05C2 || c == 0x05C7;
      // Ends at U+05AF, directly before the sheva U+05B0, so no character is both a cantillation
      // mark and niqqud. U+0590 falls just below and sets nothing.
      usage.missing_taamim_coverage |= c >= 0x0591 && c <= 0x05AF;
    }
    return usage;
  };
  // 14 texts give 196 pairs. Since one of them is empty, each text is also tried alone.
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const std::string text = a + b;
      SCOPED_TRACE(testing::PrintToString(text));
      const auto issues =
          analyze_glyph_coverage(store(), document({style("s", "Nope")}, {paragraph("s", text)}));
      // One issue is expected even for the empty text, because the paragraph's style names the
      // absent family.
      ASSERT_EQ(issues.size(), 1u);
      EXPECT_EQ(issues[0], decoded(text));
    }
  }
}

// A span in a face of its own counts for that family with its characters
// alone, whatever the spans' order, overlaps and bounds: the family's flags
// are those of decoding each span's characters, and each span counts once
// (as a paragraph, as the report has always counted them).
TEST(Preflight, SpanFamiliesReadTheirOwnCharacters) {
  // x, alef, sheva, etnahta, y: characters 0 to 4.
  const std::string text = "x\xD7\x90\xD6\xB0\xD6\x91y";
  // The end is exclusive: span(1, 2) covers the alef alone.
  const auto span = [](std::size_t start, std::size_t end, const char* family) {
    core::TextSpan s{start, end, {}};
    s.format.font_family = family;
    return s;
  };
  std::vector<core::TextSpan> many;  // a book's worth of one-letter spans
  std::string long_text;
  for (std::size_t i = 0; i < 3000; ++i) {
    long_text += i % 1000 == 999 ? "\xD6\x91" : "\xD7\x90 ";
    // Half the byte length serves as a character index. At i = 3 the text has 12 bytes and 8
    // characters, so the span covers character 6, an alef. A letter and a space take 3 bytes for 2
    // characters, which keeps the index inside the text. One round in three adds a span, 1000 in
    // all.
    if (i % 3 == 0) many.push_back(span(long_text.size() / 2, long_text.size() / 2 + 1, "Nope"));
  }
  struct Case {
    const char* name;
    std::string text;
    std::vector<core::TextSpan> spans;
  };
  // With two families in turn, Gone gets etnahta, y and x, so only its taamim flag is set, while
  // Nope gets alef and sheva, so letters and niqqud are set; each counts 2. In the case with odd
  // bounds only span(4, 99) covers anything, the y, so Nope counts 4 with no flag set.
  const std::vector<Case> cases = {
      {"the letter alone", text, {span(1, 2, "Nope")}},
      {"the marks alone, last span first", text, {span(3, 4, "Nope"), span(2, 3, "Nope")}},
      {"over each other and nested",
       text,
       {span(0, 3, "Nope"), span(1, 2, "Nope"), span(2, 4, "Nope")}},
      {"past the end, empty and reversed",
       text,
       {span(4, 99, "Nope"), span(2, 2, "Nope"), span(3, 1, "Nope"), span(99, 120, "Nope")}},
      {"two families in turn",
       text,
       {span(3, 5, "Gone"), span(1, 2, "Nope"), span(0, 1, "Gone"), span(2, 3, "Nope")}},
      {"thousands of spans", long_text, many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, FontCoverageIssue> expected;
    for (const core::TextSpan& s : c.spans) {
      const std::string family = *s.format.font_family;
      // Creates the entry at a family's first span with a count of 0; later spans of that family
      // find the same entry and add to it.
      auto [it, added] =
          expected.try_emplace(family, FontCoverageIssue{family, true, false, false, false, 0});
      // Counted before the characters are looked at, so an empty or reversed span, or one past the
      // end, counts as well.
      ++it->second.affected_paragraphs;
      // Taking the larger bound as the end turns a reversed span such as 3 to 1 into an empty
      // slice at 3.
      const std::string_view chars = utf8::slice(c.text, s.start, std::max(s.start, s.end));
      for (std::size_t at = 0; at < chars.size();) {
        const char32_t ch = utf8::decode(chars, at).code_point;
        at += utf8::decode(chars, at).length;
        it->second.missing_hebrew_coverage |= ch >= 0x05D0 && ch <= 0x05EA;
        it->second.missing_niqqud_coverage |=
            (ch >= 0x05B0 && ch <= 0x05BC) || ch == 0x05C1 || ch == 0x05C2 || ch == 0x05C7;
        it->second.missing_taamim_coverage |= ch >= 0x0591 && ch <= 0x05AF;
      }
    }
    // The paragraph's own style uses an installed face that covers all of this Hebrew, so the
    // issues can only come from the spans.
    const auto issues = analyze_glyph_coverage(
        store(), document({style("s", "Noto Serif Hebrew")}, {paragraph("s", c.text, c.spans)}));
    ASSERT_EQ(issues.size(), expected.size());
    // Looked up by name, so the order of the issues does not matter. A family that was not
    // expected makes at() throw, which fails the test.
    for (const FontCoverageIssue& issue : issues)
      EXPECT_EQ(issue, expected.at(issue.family_name)) << issue.family_name;
  }
}

// The document is empty, so this face is reported because it is in the store as a custom face, not
// because text uses it.
TEST(Preflight, RestrictedCustomFontFails) {
  typeset::FontStore custom = store();
  custom.faces["Closed"] = custom.faces.at("Noto Serif Hebrew");
  custom.custom_faces.insert("Closed");
  typeset::FontAnalysis closed = *typeset::lookup_font_info(store(), "Noto Serif Hebrew");
  // Bit 1 of the OS/2 fsType field marks a restricted licence; the detail line prints the value as
  // four hex digits, 0x0002.
  closed.fs_type = 2;
  closed.is_embeddable = false;
  custom.analyses["Closed"] = closed;
  // Taken by value, since the report is a temporary that is gone after this statement.
  const PreflightCheck fonts =
      build_preflight_report({}, {}, custom, default_pdf_document_config()).checks[0];
  EXPECT_EQ(fonts.status, CheckStatus::Fail);
  EXPECT_EQ(fonts.details, std::vector<std::string>{"Closed: restricted OS/2 fsType=0x0002"});
  EXPECT_EQ(fonts.summary, "1 missing or unembeddable font(s) detected");
}

// A case's first colour goes into the document's style and the rest onto a line of the page, so
// both sources have to be read.
TEST(Preflight, ColourInkAndSpotPlates) {
  struct Case {
    const char* name;
    std::vector<core::Color> colors;
    OutputCondition condition;
    CheckStatus status;
    std::vector<std::string> details;
    std::string summary;
  };
  // 1 + 1 + 1 + 0.5 is 350% ink, over the limit of 300%.
  const core::Color over = core::DeviceCmyk{1, 1, 1, 0.5f};
  // Adds up to 300%, which is at the limit and must not be counted.
  const core::Color under = core::DeviceCmyk{1, 1, 0.8f, 0.2f};
  // 290% in total: over the 280% applied to SWOP, but under the 300% its messages name, so the
  // warning shows which limit was used.
  const core::Color swop_over = core::DeviceCmyk{1, 1, 0.7f, 0.2f};
  // Used once in the style and once on the line, yet expected as a single plate. Plates are listed
  // by name, hence Blue before Gold although Gold is met first.
  const core::Color gold = core::Spot{"Gold", 0.3f, {0, 0.2f, 0.8f, 0}};
  // A name of blanks alone counts as empty. The failure replaces the ink warning, so the 350%
  // colour on the line is not mentioned.
  const core::Color blank_ink = core::Spot{"  ", 1, {1, 1, 1, 1}};
  const std::vector<Case> cases = {
      {"over 300%",
       {over, under, core::Rgb{1, 1, 1}},
       OutputCondition::Fogra39,
       CheckStatus::Warning,
       {"1 color specification(s) exceeded 300% TAC and are auto-clamped via GCR"},
       "FOGRA39 (GCR TAC <= 300%)"},
      {"SWOP judges 280 but says 300",
       {swop_over},
       OutputCondition::SwopV2,
       CheckStatus::Warning,
       {"1 color specification(s) exceeded 300% TAC and are auto-clamped via GCR"},
       "CGATS TR 001 (GCR TAC <= 300%)"},
      {"one plate per ink name",
       {gold, gold, core::Spot{"Blue", 1, {1, 0, 0, 0}}},
       OutputCondition::Fogra39,
       CheckStatus::Pass,
       {"Spot /Separation plates: Blue, Gold"},
       "FOGRA39 (GCR TAC <= 300%)"},
      {"an empty ink name fails and hides the ink count",
       {blank_ink, over},
       OutputCondition::Fogra39,
       CheckStatus::Fail,
       {"Spot color with empty ink name"},
       "FOGRA39 (GCR TAC <= 300%)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageLayout page = a4_page();
    typeset::FrameLayout frame;
    typeset::LineLayout line;
    // Skips the colour that goes into the style, so each case needs at least one. With just one,
    // as for SWOP, the line has no colours.
    line.colors = {c.colors.begin() + 1, c.colors.end()};
    frame.lines.push_back(line);
    page.frames.push_back(frame);
    // The blank family is not counted by the font check, which leaves the colour as the only thing
    // of note in the style.
    core::DocumentRoot doc = document({style("s", "  ", c.colors.front())});
    PdfDocumentConfig config = default_pdf_document_config();
    config.output_condition = c.condition;
    const PreflightReport r = build_preflight_report(doc, std::vector{page}, store(), config);
    const PreflightCheck& color = check(r, "color");
    EXPECT_EQ(color.status, c.status);
    EXPECT_EQ(color.details, c.details);
    EXPECT_EQ(color.summary, c.summary);
  }
}

// 3 mm is about 8.504 pt, but the limit is the rounded 8.5, which passes. The warning prints two
// decimals; with one, 8.49 would read as 8.5 and seem to contradict itself.
TEST(Preflight, GeometryBleed) {
  // One valid page is needed, because an empty list fails on geometry before the bleed matters.
  const std::vector<PageLayout> pages{a4_page()};
  const struct {
    float bleed;
    CheckStatus status;
    const char* summary;
  } cases[] = {
      {8.504f, CheckStatus::Pass, "TrimBox valid; Bleed 8.5pt (>= 3mm)"},
      {8.5f, CheckStatus::Pass, "TrimBox valid; Bleed 8.5pt (>= 3mm)"},
      {0, CheckStatus::Warning, "Bleed is 0.00pt (< 8.5pt / 3mm commercial print standard)"},
      {8.49f, CheckStatus::Warning, "Bleed is 8.49pt (< 8.5pt / 3mm commercial print standard)"},
  };
  for (const auto& c : cases) {
    PdfDocumentConfig config = default_pdf_document_config();
    config.bleed_pt = c.bleed;
    const PreflightCheck g = build_preflight_report({}, pages, store(), config).checks[2];
    EXPECT_EQ(g.status, c.status) << c.bleed;
    EXPECT_EQ(g.summary, c.summary);
  }
  PageLayout nan_page = a4_page();
  // NaN is false in every ordered comparison, so a plain test for width <= 0 would let it through.
  // It sits on the second page, behind a valid one, so looking at the first page alone is not
  // enough.
  nan_page.dimensions.width = NAN;
  EXPECT_EQ(build_preflight_report({}, std::vector{a4_page(), nan_page}, store(),
                                   default_pdf_document_config())
                .checks[2]
                .status,
            CheckStatus::Fail);
}

TEST(Preflight, ImageResolutionAndImagesLeftOut) {
  test::PngSpec gray;
  gray.color_type = 0;
  gray.rows = {0, 7};
  // Present among the assets but refused by the decoder for its bit depth, which separates
  // undecodable from missing.
  test::PngSpec sixteen = gray;
  sixteen.bit_depth = 16;
  // Stored under images/ok.png but placed as ok.png and /assets/ok.png; both paths have to find
  // it.
  const AssetMap assets{{"images/ok.png", test::make_png(gray)},
                        {"deep.png", test::make_png(sixteen)}};
  const auto placed = [](std::string path, float dpi_x, float dpi_y) {
    typeset::ImagePlacement image;
    image.asset_path = std::move(path);
    image.effective_dpi_x = dpi_x;
    image.effective_dpi_y = dpi_y;
    return image;
  };
  struct Case {
    const char* name;
    std::vector<typeset::ImagePlacement> images;
    bool blank;
    CheckStatus status;
    std::vector<std::string> details;
    std::string summary;
    std::size_t low;
  };
  // The lower resolution of the two axes decides: under 150 fails, from 150 to under 300 warns. So
  // 300 by 149.9 fails, although its message rounds to 150 DPI, and 150 by NaN is judged by the
  // 150 alone. A missing image gets its own line first and is still judged by resolution, as b.png
  // at 150 shows. On a blank page the image is counted in the summary, but its absence is not
  // reported.
  const std::vector<Case> cases = {
      {"300 passes, 0 is not judged",
       {placed("/assets/ok.png", 300, 400), placed("ok.png", 0, 0)},
       false,
       CheckStatus::Pass,
       {},
       "All 2 image(s) >= 300 effective DPI",
       0},
      {"150 warns, 149.9 fails, NaN passed over",
       {placed("ok.png", 150, NAN), placed("ok.png", 300, 149.9f)},
       false,
       CheckStatus::Fail,
       {"Page 1: ok.png effective 150 DPI (150-299 DPI print warning)",
        "Page 1: ok.png effective 150 DPI (< 150 DPI minimum)"},
       "2 of 2 image(s) below 300 DPI",
       2},
      {"missing and undecodable images are named",
       {placed("gone.png", 600, 600), placed("deep.png", 600, 600), placed("ok.png", 600, 600)},
       false,
       CheckStatus::Fail,
       {"Page 1: gone.png not found among the assets; left out of the PDF",
        "Page 1: deep.png cannot be decoded (unsupported PNG: color type 0, bit depth 16); left "
        "out of the PDF"},
       "2 of 3 image(s) missing or undecodable; left out of the PDF",
       0},
      {"missing images are judged by their placement's resolution",
       {placed("a.png", 300, 300), placed("b.png", 150, 150), placed("c.png", 125, 125)},
       false,
       CheckStatus::Fail,
       {"Page 1: a.png not found among the assets; left out of the PDF",
        "Page 1: b.png not found among the assets; left out of the PDF",
        "Page 1: b.png effective 150 DPI (150-299 DPI print warning)",
        "Page 1: c.png not found among the assets; left out of the PDF",
        "Page 1: c.png effective 125 DPI (< 150 DPI minimum)"},
       "3 of 3 image(s) missing or undecodable; left out of the PDF",
       2},
      {"blank pages draw no images",
       {placed("gone.png", 600, 600)},
       true,
       CheckStatus::Pass,
       {},
       "All 1 image(s) >= 300 effective DPI",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageLayout page = a4_page();
    page.images = c.images;
    page.is_blank = c.blank;
    PdfDocumentConfig config = default_pdf_document_config();
    config.image_assets = assets;
    const PreflightReport r = build_preflight_report({}, std::vector{page}, store(), config);
    const PreflightCheck& images = check(r, "images");
    EXPECT_EQ(images.status, c.status);
    EXPECT_EQ(images.details, c.details);
    EXPECT_EQ(images.summary, c.summary);
    // Counts images with low resolution only. In the case with three missing images it is 2,
    // because a.png is placed at 300.
    EXPECT_EQ(r.low_dpi_images_count, c.low);
  }
  PageLayout page = a4_page();
  // The resolution is well above the limit, so the failure can only come from the image not being
  // found.
  page.images = {placed("ok.png", 600, 600)};
  EXPECT_EQ(build_preflight_report({}, std::vector{page}, store(), default_pdf_document_config())
                .checks[3]
                .status,
            CheckStatus::Fail);  // no assets at all
}

TEST(Preflight, ColumnDiagnosticsAndFrameOverset) {
  using typeset::DiagnosticSeverity;
  // A waiver repeats the diagnostic's own code. The test waives the error first and later drops
  // the waiver to see the same error count.
  const auto diagnostic = [](std::string code, DiagnosticSeverity severity, std::string message,
                             bool waived = false) {
    typeset::LayoutDiagnostic d;
    d.code = std::move(code);
    d.severity = severity;
    d.message = std::move(message);
    if (waived) d.waiver = typeset::DiagnosticWaiver{d.code, "ok", std::nullopt};
    return d;
  };
  PageLayout page = a4_page();
  // The balance entry counts because of its code, although it is only Info, and "warned" counts
  // because of its severity. The other Info entry and the waived error are left out, which gives
  // the 2 warnings, listed in this order.
  page.diagnostics = {
      diagnostic(typeset::kColumnBalanceDeltaExceeded, DiagnosticSeverity::Info, "balance"),
      diagnostic("OTHER", DiagnosticSeverity::Info, "ignored"),
      diagnostic("OTHER", DiagnosticSeverity::Warning, "warned"),
      diagnostic("BAD", DiagnosticSeverity::Error, "waived", true),
  };
  typeset::FrameLayout exact, over;
  exact.frame_id = "exact";
  exact.rect = {0, 800, 100, 42.89f};  // 1 pt past the bottom
  over.frame_id = "over";
  // The bottom edge is at 800 + 43.39 = 843.39, which is 1.5 pt below the page height of 841.89.
  // The frame before it ends 1 pt below and is still let through.
  over.rect = {0, 800, 100, 43.39f};
  page.frames = {exact, over};
  const PreflightReport r =
      build_preflight_report({}, std::vector{page}, store(), default_pdf_document_config());
  const PreflightCheck& columns = check(r, "columns");
  EXPECT_EQ(columns.status, CheckStatus::Warning);
  EXPECT_EQ(columns.details, (std::vector<std::string>{"balance", "warned"}));
  EXPECT_EQ(columns.summary, "2 column balance warning(s) (> 2.0pt delta)");
  EXPECT_EQ(r.balance_warnings_count, 2u);
  const PreflightCheck& pagination = check(r, "pagination");
  EXPECT_EQ(pagination.status, CheckStatus::Warning);
  EXPECT_EQ(pagination.details,
            std::vector<std::string>{"Page 1 frame 'over' exceeds page bottom by 1.5pt"});
  EXPECT_EQ(pagination.summary, "1 overset warning(s) detected");
  // Two checks warn and none fails, so the report as a whole is a warning.
  EXPECT_EQ(r.overall_status, CheckStatus::Warning);

  // Needs the waived error to stay last in the list. Without its waiver it turns the columns check
  // from a warning into a failure.
  page.diagnostics.back().waiver.reset();
  EXPECT_EQ(build_preflight_report({}, std::vector{page}, store(), default_pdf_document_config())
                .checks[4]
                .status,
            CheckStatus::Fail);
}

}  // namespace
}  // namespace vmr::pdf

namespace vmr::pdf {
namespace {

// The font index points into the fonts of the line the glyph is put on, so it has a meaning only
// together with that line.
typeset::PositionedGlyph set_glyph(char32_t character, std::uint32_t glyph_id,
                                   std::uint16_t font_index, bool fallback) {
  typeset::PositionedGlyph g;
  g.glyph_id = glyph_id;
  g.character = character;
  g.font_index = font_index;
  g.fallback = fallback;
  g.height = 11;
  return g;
}

// Pages of one line each, with the glyphs given for each page.
std::vector<PageLayout> pages_with(
    const std::vector<std::vector<typeset::PositionedGlyph>>& glyphs_by_page) {
  std::vector<PageLayout> pages;
  for (const auto& glyphs : glyphs_by_page) {
    PageLayout page = a4_page();
    typeset::LineLayout line;
    // Index 0 is the face the style asks for and index 1 the one used as fallback. An index beyond
    // these two, such as the 7 used below, names no face of the line.
    line.fonts = {"Frank Ruhl Libre", "Noto Serif Hebrew"};
    line.glyphs = glyphs;
    typeset::FrameLayout frame;
    // Ends at 50 + 600 = 650, well above the page bottom, so no overset warning adds to the
    // result.
    frame.rect = {50, 50, 400, 600};
    frame.lines.push_back(std::move(line));
    page.frames.push_back(std::move(frame));
    pages.push_back(std::move(page));
  }
  return pages;
}

TEST(Preflight, GlyphZeroAndFallbackCharactersByPage) {
  // The style's face is installed and no paragraph uses it, so what the fonts check reports comes
  // from the glyphs on the pages.
  const core::DocumentRoot doc = document({style("body", "Frank Ruhl Libre")});
  // 25 pages: U+05A3 as glyph 0 twice on every page; a fallback accent on
  // pages 1 and 3 only; a glyph of no face of the line (drawn by character
  // from the writer's fallback face) and a glyph without a character, both
  // glyph 0, which are not the faces' to judge.
  std::vector<std::vector<typeset::PositionedGlyph>> glyphs(25);
  for (std::size_t p = 0; p < glyphs.size(); ++p) {
    // Two of these count as missing, so 25 pages give 50. The U+05D0 has a glyph of its own, and
    // the U+05E9 has glyph 0 but font index 7.
    glyphs[p] = {set_glyph(0x05A3, 0, 0, false), set_glyph(0x05D0, 12, 0, false),
                 set_glyph(0x05A3, 0, 0, false), set_glyph(0x05E9, 0, 7, false)};
    typeset::PositionedGlyph none = set_glyph(0, 0, 0, false);
    // Glyph 0 with no character behind it: there is nothing to name in a report, so it must not
    // raise the count.
    none.character = std::nullopt;
    glyphs[p].push_back(none);
    // The loop counts from 0 while the report numbers pages from 1, so these are pages 1 and 3.
    if (p == 0 || p == 2) glyphs[p].push_back(set_glyph(0x0596, 40, 1, true));
  }
  const PreflightReport report =
      build_preflight_report(doc, pages_with(glyphs), store(), PdfDocumentConfig{});
  ASSERT_EQ(report.missing_glyphs.size(), 1u);
  const MissingGlyph& m = report.missing_glyphs[0];
  EXPECT_EQ(m.character, 0x05A3u);
  EXPECT_EQ(m.count, 50u);
  EXPECT_EQ(m.page_count, 25u);
  // The list stops after the first 20 pages, while page_count still gives all 25.
  ASSERT_EQ(m.pages.size(), kListedPages);
  EXPECT_EQ(m.pages.front(), 1u);
  EXPECT_EQ(m.pages.back(), 20u);
  EXPECT_EQ(report.missing_glyph_count, 50u);
  ASSERT_EQ(report.fallback_faces.size(), 1u);
  EXPECT_EQ(report.fallback_faces[0],
            (FallbackFace{"Noto Serif Hebrew", 2, {1, 3}, 2, false}));
  EXPECT_EQ(report.fallback_character_count, 2u);

  const PreflightCheck& fonts = check(report, "fonts");
  // Empty boxes and fallback characters only warn; neither makes the check fail.
  EXPECT_EQ(fonts.status, CheckStatus::Warning);
  EXPECT_EQ(fonts.summary,
            "50 glyph(s) in no face, printed as empty boxes; 2 character(s) set in a fallback face");
  // Missing glyphs come before fallback faces. The ellipsis stands for the pages cut from the
  // list, so the second line, with both of its pages listed, has none.
  EXPECT_EQ(fonts.details,
            (std::vector<std::string>{
                "U+05A3 set as glyph 0 (an empty box) 50 time(s), page(s) 1, 2, 3, 4, 5, 6, 7, 8, "
                "9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, …",
                "2 character(s) set in Noto Serif Hebrew instead of their style's face, page(s) 1, 3"}));
  EXPECT_EQ(report.overall_status, CheckStatus::Warning);

  // The same pages with every glyph in its face: nothing to say.
  std::vector<std::vector<typeset::PositionedGlyph>> clean(3, {set_glyph(0x05D0, 12, 0, false)});
  const PreflightReport fine =
      build_preflight_report(doc, pages_with(clean), store(), PdfDocumentConfig{});
  // The alef has a non-zero glyph in the line's first face and is not marked as fallback, so
  // neither list gets an entry.
  EXPECT_EQ(check(fine, "fonts").status, CheckStatus::Pass);
  EXPECT_TRUE(fine.missing_glyphs.empty());
  EXPECT_TRUE(fine.fallback_faces.empty());
}

}  // namespace
}  // namespace vmr::pdf
