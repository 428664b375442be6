// The typeset answer's page pieces as values: keys in byte order, the
// members left out that a piece lacks, non-finite numbers as null.
#include "records/page_layout_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "vmr/json/tree_writer.hpp"
#include "vmr/typeset/fonts/font_analysis_json.hpp"
#include "vmr/typeset/records/page_answer.hpp"

namespace {

using namespace vmr::typeset;
using vmr::json::compact_text;

// Reader has to be named at the call, because it cannot be deduced from Reader::Value. A failed
// write is reported and yields an empty string, so the caller's comparison fails as well instead
// of reading a missing tree.
template <class Reader>
std::string value_text(const typename Reader::Value& v) {
  auto tree = vmr::json::write_tree<Reader>(v);
  EXPECT_TRUE(tree);
  return tree ? compact_text(*tree) : std::string();
}

TEST(PageLayoutJson, DiagnosticsAndWaivers) {
  // The two empty braces leave out the bottom delta and the waiver, and neither key may appear in
  // the text.
  LayoutDiagnostic bare{
      "COLUMN_WIDOW_ORPHAN_RELAXED", DiagnosticSeverity::Warning, "page 3", 2, {}, {}};
  EXPECT_EQ(
      value_text<LayoutDiagnosticReader>(bare),
      R"({"code":"COLUMN_WIDOW_ORPHAN_RELAXED","message":"page 3","page_index":2,"severity":"Warning"})");
  LayoutDiagnostic waived = bare;
  waived.severity = DiagnosticSeverity::Error;
  // 12.3 has no exact float. Widened to double, the nearest one prints as 12.300000190734863.
  waived.bottom_delta_pt = 12.3f;
  // Once a waiver is present, its missing approver is written as null, unlike the delta and the
  // waiver themselves, whose keys vanish when absent.
  waived.waiver = DiagnosticWaiver{"C", "short page", {}};
  EXPECT_EQ(value_text<LayoutDiagnosticReader>(waived),
            R"({"bottom_delta_pt":12.300000190734863,"code":"COLUMN_WIDOW_ORPHAN_RELAXED",)"
            R"("message":"page 3","page_index":2,"severity":"Error",)"
            R"("waiver":{"approved_by":null,"code":"C","reason":"short page"}})");
}

TEST(PageLayoutJson, PlacementsLeaveOutWhatTheyLack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN width and the infinite horizontal resolution both have to come out as null, with their
  // keys kept. The empty paragraph id has to drop its key altogether.
  ImagePlacement image{"assets/a.png",
                       Rect{1, 2, nan, 4},
                       300,
                       200,
                       std::numeric_limits<float>::infinity(),
                       0.5f,
                       {}};
  EXPECT_EQ(value_text<ImagePlacementReader>(image),
            R"({"asset_path":"assets/a.png","effective_dpi_x":null,"effective_dpi_y":0.5,)"
            R"("intrinsic_height_px":200,"intrinsic_width_px":300,)"
            R"("rect":{"height":4.0,"width":null,"x":1.0,"y":2.0}})");
  // An id is written as 26 characters with leading zeros, so the low half's 1 ends up as the last
  // character.
  image.paragraph_id = vmr::core::Ulid{0, 1};
  EXPECT_NE(value_text<ImagePlacementReader>(image).find(
                R"("paragraph_id":"00000000000000000000000001")"),
            std::string::npos);

  // The empty braces stand where the asset path goes, so asset_path is missing from the text. The
  // colour is wrapped in an object keyed by its kind.
  OrnamentPlacement ornament{
      "fleuron", {}, Rect{0, 0, 10, 5}, vmr::core::DeviceCmyk{0, 0.5f, 0, 1}};
  EXPECT_EQ(value_text<OrnamentPlacementReader>(ornament),
            R"({"color":{"DeviceCmyk":{"c":0.0,"k":1.0,"m":0.5,"y":0.0}},"ornament_id":"fleuron",)"
            R"("rect":{"height":5.0,"width":10.0,"x":0.0,"y":0.0}})");
}

// Two pages that between them hold every optional member present and
// absent.
std::vector<PageLayout> fixture_pages() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The dilation of 0.25 is set on purpose in a glyph whose text is checked in full further down:
  // it must not show up there.
  PositionedGlyph plain{7, 0, 70.87f, 0, 5.5f, 12, 0.25f, U'ש', 0, 0, false, false};
  // The counterpart of plain: an id above 16 bits, a NaN width, no character, and a font, colour,
  // underline and italic that all differ from zero or false.
  PositionedGlyph styled{70000, 3, 1, -2, nan, 12, 0, {}, 1, 2, true, true};
  LineLayout rich;
  rich.line_index = 0;
  rich.paragraph_id = vmr::core::Ulid{0, 9};
  rich.baseline_y = 14.2f;
  rich.height = 16;
  rich.width = 100;
  // Three glyphs, so that cutting the list down to its first one changes the answer.
  rich.glyphs = GlyphList({plain, styled, plain});
  // The quotation marks inside the text have to be escaped in the JSON.
  rich.text = "שלום \"x\"";
  rich.is_rtl = true;
  rich.fonts = {"Frank Ruhl Libre", "David"};
  rich.x_offset = 2.5f;
  // The colours here and in the runs below cover three kinds between them: device CMYK, spot and
  // RGB.
  rich.colors = {vmr::core::DeviceCmyk{0, 0, 0, 1}, vmr::core::Spot{"Gold", 0.5f, {0, 0.2f, 1, 0}}};
  rich.visual_runs = {
      VisualRun{"שלום", "David", 12, 700, true, true, "rgb(0,0,0)", vmr::core::Rgb{0, 0, 0}},
      VisualRun{"x", "David", 12, 400, false, false, "#000", vmr::core::DeviceCmyk{0, 0, 0, 1}}};
  LineLayout bare;  // no paragraph, no glyphs, colours or runs
  bare.line_index = 1;
  bare.text = "";

  PageLayout full = make_blank_page(1, 400, 600);
  // A page from make_blank_page is marked blank, so the flag has to be cleared for the page that
  // gets content.
  full.is_blank = false;
  full.frames = {FrameLayout{"frame_1_main", "main", Rect{10, 20, 300, 500}, {rich, bare}},
                 FrameLayout{"frame_1_empty", "notes", Rect{}, {}}};
  // The three pages differ in their break token: this one names a paragraph, the second has a
  // token without one, and the last has no token.
  full.break_token = BreakToken{0, 3, 17, vmr::core::Ulid{0, 9}};
  // The NaN stands inside a plain array, where no key could be dropped; null has to hold its
  // place.
  full.column_rules = {{1, 2, 3, nan}};
  full.diagnostics = {LayoutDiagnostic{"COLUMN_BALANCE_DELTA_EXCEEDED", DiagnosticSeverity::Warning,
                                       "page 1", 0, 4.5f, DiagnosticWaiver{"C", "fine", "editor"}},
                      LayoutDiagnostic{"X", DiagnosticSeverity::Info, "page 1", 0, {}, {}}};
  full.images = {make_image_placement("assets/a.png", Rect{0, 0, 72, 72}, 300, 300, {})};
  full.ornaments = {OrnamentPlacement{"fleuron", "assets/o.svg", Rect{1, 1, 5, 5},
                                      vmr::core::DeviceCmyk{0, 0, 0, 1}}};
  PageLayout blank = make_blank_page(2, 400, 600);
  blank.break_token = BreakToken{1, 0, 0, {}};
  PageLayout last = make_blank_page(3, 400, 600);  // no break token
  return {full, blank, last};
}

// Writes straight to text through the streaming writer, without the value tree that value_text
// builds. Comparing the two is what ties both roads together.
std::string answer_text(std::span<const PageLayout> pages, GlyphForm form = GlyphForm::kAll) {
  std::string out;
  vmr::json::Writer w(out, vmr::json::Layout::kAnswer);
  EXPECT_TRUE(write_answer_pages(w, pages, form));
  return out;
}

// Compares the directly written text with the tree's text at three levels: the whole list, a
// single page, and a single glyph. The smaller pieces make it easier to tell where a difference
// begins.
TEST(PageAnswer, TextIsTheValueTreesCompactText) {
  const auto pages = fixture_pages();
  EXPECT_EQ(answer_text(pages), value_text<vmr::json::List<PageLayoutReader>>(pages));
  for (const PageLayout& page : pages) {
    // A span of one page is still written as an array, hence the brackets around the expected
    // text.
    EXPECT_EQ(answer_text({&page, 1}), "[" + value_text<PageLayoutReader>(page) + "]");
    for (const FrameLayout& frame : page.frames)
      for (const LineLayout& line : frame.lines) {
        for (const PositionedGlyph& g : line.glyphs) {
          std::string out;
          vmr::json::Writer w(out, vmr::json::Layout::kAnswer);
          // Stops at the first glyph that cannot be written, since comparing its partial text
          // would say nothing more.
          ASSERT_TRUE(PositionedGlyphReader::write(w, g));
          EXPECT_EQ(out, value_text<PositionedGlyphReader>(g));
        }
      }
  }
}

TEST(PageAnswer, MembersAndTheirRules) {
  const auto pages = fixture_pages();
  const std::string text = answer_text(pages);
  // Looks for a piece anywhere in the whole answer. A piece that runs from an opening to a closing
  // brace therefore also proves that the object has no further members.
  const auto has = [&](std::string_view piece) { return text.find(piece) != std::string::npos; };
  // A plain glyph has exactly its eight members; 70.87 widened to f64.
  EXPECT_TRUE(has(R"({"character":"ש","cluster":0,"font_index":0,"glyph_id":7,"height":12.0,)"
                  R"("width":5.5,"x":70.87000274658203,"y":0.0})"));
  // A missing character is null, while colour, italic and underline appear here although the plain
  // glyph leaves them out.
  EXPECT_TRUE(
      has(R"({"character":null,"cluster":3,"color_index":2,"font_index":1,)"
          R"("glyph_id":70000,"height":12.0,"italic":true,"underline":true,"width":null,)"));
  // A line of no paragraph, without glyphs, colours or runs.
  EXPECT_TRUE(has(R"({"baseline_y":0.0,"fonts":[],"glyphs":[],"height":0.0,"is_drop_cap":false,)"
                  R"("is_rtl":false,"line_index":1,"paragraph_id":null,"text":"","width":0.0,)"
                  R"("x_offset":0.0})"));
  EXPECT_TRUE(has(R"("frames":[],"is_blank":true,"page_index":2,)"));
  // From the last page: a missing break token keeps its key with null.
  EXPECT_TRUE(has(R"({"break_token":null,"dimensions":)"));
  // From the second page: a token without a paragraph drops the paragraph_id key instead of
  // writing null.
  EXPECT_TRUE(has(R"({"break_token":{"char_offset":0,"paragraph_index":0,"section_index":1},)"));
  EXPECT_TRUE(has(R"("severity":"Warning","waiver":{"approved_by":"editor",)"));
  EXPECT_TRUE(has(R"("column_rules":[[1.0,2.0,3.0,null]])"));
  EXPECT_TRUE(has(R"({"flow_id":"notes","frame_id":"frame_1_empty","lines":[],"rect":)"));
}

TEST(PageAnswer, FirstGlyphFormCutsOnlyTheGlyphLists) {
  auto pages = fixture_pages();
  const std::string first = answer_text(pages, GlyphForm::kFirst);
  // Trims the pages by hand to one glyph a line. Written in full, they must give the same text as
  // the first-glyph form, which shows that the fonts, colours and runs of a line are not cut with
  // its glyphs. Lines without glyphs are skipped, as front() needs one.
  for (FrameLayout& frame : pages[0].frames)
    for (LineLayout& line : frame.lines)
      if (!line.glyphs.empty()) line.glyphs = GlyphList({line.glyphs.front()});
  EXPECT_EQ(first, answer_text(pages));
  // Guards the comparison above: if no line held more than one glyph, it would pass even with the
  // form ignored.
  EXPECT_NE(first, answer_text(fixture_pages()));
}

// Written against an earlier answer, a page whose text is unchanged comes as
// null and the rest as in a full answer; the digests handed back are those
// of the page texts, with or without kept texts and for a page whose text
// was kept from before.
TEST(PageAnswer, WrittenAgainstAnEarlierAnswer) {
  const auto pages = fixture_pages();
  auto changed = fixture_pages();
  // Gives the blank second page the first page's frames, so its text alone differs from the
  // earlier answer.
  changed[1].frames = changed[0].frames;
  const std::string full = answer_text(changed);
  // This text is the page plus two brackets. In the full answer the opening bracket and the comma
  // after the first page take up the same two characters, so full.substr(page0.size()) begins at
  // the second page.
  const std::string page0 = answer_text({&changed[0], 1});
  const std::string page1 = answer_text({&changed[1], 1});
  const std::string page2 = answer_text({&changed[2], 1});
  // Writes the pages against the digests in since, one for each page of the earlier answer in page
  // order, and hands back the new digests if asked. An empty since gives the full answer.
  const auto against = [](std::span<const PageLayout> p, std::span<const std::uint64_t> since,
                          KeptPageDigests* kept, std::vector<std::uint64_t>* digests = nullptr) {
    AnswerPageDigests diff{since, {}};
    std::string out;
    vmr::json::Writer w(out, vmr::json::Layout::kAnswer);
    EXPECT_TRUE(write_answer_pages(w, p, GlyphForm::kAll, kept, &diff));
    // A page written as null still needs its digest, or the next answer could not be written
    // against this one.
    EXPECT_EQ(diff.digests.size(), p.size());
    if (digests) *digests = diff.digests;
    return out;
  };
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept digests" : "no kept digests");
    KeptPageDigests texts(pages.size());
    KeptPageDigests* kept = keep ? &texts : nullptr;
    std::vector<std::uint64_t> first;
    EXPECT_EQ(against(pages, {}, kept, &first), answer_text(pages));
    // A digest covers the page's own text, so the array brackets are stripped first. The same is
    // done for the other two pages below.
    EXPECT_EQ(first[0], answer_text_digest(page0.substr(1, page0.size() - 2)));
    EXPECT_EQ(against(pages, first, kept), "[null,null,null]");
    // The second page changed; with kept digests its old digest must not be taken.
    KeptPageDigests next(pages.size());
    if (keep) {
      // Carries over the unchanged first and last pages at their old positions. The second is left
      // out, so its digest has to come from its new text.
      next.carry(texts, 0, 0);
      next.carry(texts, 2, 2);
    }
    std::vector<std::uint64_t> second;
    EXPECT_EQ(against(changed, first, keep ? &next : nullptr, &second),
              "[null," + page1.substr(1, page1.size() - 2) + ",null]");
    // Kept digests on their own must not turn a page into null; that takes a matching digest from
    // the earlier answer.
    EXPECT_EQ(against(changed, {}, keep ? &next : nullptr), full);
    EXPECT_EQ(second[1], answer_text_digest(page1.substr(1, page1.size() - 2)));
    // The last page came out as null, and with kept digests its digest was carried over. Either
    // way it has to match the page's text.
    EXPECT_EQ(second[2], answer_text_digest(page2.substr(1, page2.size() - 2)));
    // Fewer pages held than written: the others come in full.
    EXPECT_EQ(against(changed, std::span(second).first(1), nullptr),
              "[null," + full.substr(page0.size()));
  }
}

// Most fields keep their defaults and still have to appear. The NaN coverage and the missing
// PostScript name both become null with their keys kept, where a diagnostic's missing delta would
// lose its key.
TEST(FontAnalysisJson, ValueHasSortedKeysAndNullForNoPostScriptName) {
  FontAnalysis a;
  a.family_name = "Frank Ruhl Libre";
  a.embedding_permission = EmbeddingPermission::PreviewAndPrint;
  a.hebrew_coverage_pct = 12.3f;
  a.niqqud_coverage_pct = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(
      compact_text(font_analysis_to_value(a)),
      R"({"embedding_permission":"PreviewAndPrint","family_name":"Frank Ruhl Libre","fs_type":0,)"
      R"("glyph_count":0,"has_hebrew_letters":false,"hebrew_coverage_pct":12.300000190734863,)"
      R"("is_bold":false,"is_embeddable":true,"is_italic":false,"niqqud_coverage_pct":null,)"
      R"("postscript_name":null,"taamim_coverage_pct":0.0,"units_per_em":0,"weight":400})");
}

// A text holds no stand-in for a coverage that is not a number: the record
// is refused with the field's key, where the value tree above holds null.
TEST(FontAnalysisJson, TextRefusesACoverageThatIsNoNumber) {
  // Both kinds of non-finite number are tried. The other coverages stay at their defaults, so the
  // error can point to this one field.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    FontAnalysis a;
    a.taamim_coverage_pct = bad;
    std::string out;
    vmr::json::Writer w(out, vmr::json::Layout::kCompact);
    const auto written = write_font_analysis(w, a);
    // Ends the test if the write succeeded, because error() may only be read from a failed result.
    ASSERT_FALSE(written.has_value());
    // The path has to be the key used in the JSON, so that the caller can tell which field was
    // refused.
    EXPECT_EQ(written.error().path, "taamim_coverage_pct");
    EXPECT_EQ(written.error().reason, "is not a finite number");
  }
}

}  // namespace
