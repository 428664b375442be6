/*
 * Pins the exact text that write_document_json gives for a DocumentRoot, and the errors it returns
 * where a value has no JSON form. Whole documents come from the fixtures and pass through
 * document_text to a byte comparison, either with a golden file or with a second document. The
 * failure tests spoil one field of a fresh full document per case and compare the path named in
 * the error. The last two tests work below the document and drive a json::Writer directly, on
 * single enumeration values and on page sets.
 */
#include "vmr/core/document_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "document_fixtures.hpp"
#include "vmr/core/document_root_json.hpp"

namespace {

using namespace vmr::core;
using fixtures::test_id;

// Binary mode keeps line endings as they are on disk, since the caller compares bytes. A missing
// file records a failure and yields an empty string, so the test goes on to its next check.
std::string read_data_file(const std::string& name) {
  std::ifstream in(std::string(VMR_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing test data " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// EXPECT rather than ASSERT, because an ASSERT macro returns without a value and so needs a void
// function. After a failed write the caller still gets whatever is in the buffer. The conditional
// keeps error() from being called on a successful result.
std::string document_text(const DocumentRoot& document) {
  std::string out;
  const auto result = write_document_json(out, document);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().display());
  return out;
}

// On a mismatch the written text is left beside the test binary for diffing.
void expect_golden(const DocumentRoot& document, const std::string& name) {
  const std::string actual = document_text(document);
  const std::string expected = read_data_file(name);
  // The golden file itself must be well-formed JSON.
  EXPECT_TRUE(nlohmann::json::accept(expected)) << name;
  // Compared by hand instead of with EXPECT_EQ, so a mismatch reports the file name and not two
  // whole documents. The .actual file lands in the current working directory.
  if (actual != expected) {
    std::ofstream(name + ".actual", std::ios::binary) << actual;
    ADD_FAILURE() << name << " differs; the written text is in " << name << ".actual";
  }
}

TEST(DocumentJson, MinimalDocumentMatchesGoldenFile) {
  expect_golden(fixtures::minimal_document(), "document_minimal.json");
}

TEST(DocumentJson, FullDocumentMatchesGoldenFile) {
  expect_golden(fixtures::full_document(), "document_full.json");
}

TEST(DocumentJson, AppendsToTheCallersBuffer) {
  std::string out = "kept";
  ASSERT_TRUE(write_document_json(out, fixtures::minimal_document()));
  // Five characters cover the four of "kept" and the first written one, so nothing may stand
  // between the old content and the opening brace.
  EXPECT_EQ(out.substr(0, 5), "kept{");
  // The closing brace is the last byte: the writer adds no newline after it.
  EXPECT_EQ(out.back(), '}');
}

// Hash maps and sets are written in key order, so the bytes do not depend on
// how the tables were filled.
TEST(DocumentJson, HashContainersGiveTheSameBytesWhateverTheirHistory) {
  DocumentRoot a = fixtures::minimal_document();
  DocumentRoot b = a;
  DocumentDependencyTracker ta;
  DocumentDependencyTracker tb;
  // The larger reservation gives these two tables another bucket count than those of ta, and with
  // it a different iteration order even for equal content.
  tb.node_to_pages.reserve(1024);
  tb.dirty_nodes.reserve(1024);
  // ta is filled upwards and tb downwards, to equal content: node 49 maps to page 49 in both, set
  // in the last round for ta and in the first for tb. The factors 7 and 11 spread the keys, giving
  // page keys 0, 11, 22 up to 539.
  for (std::uint64_t i = 0; i < 50; ++i) {
    ta.node_to_pages[test_id(i)] = {i};
    tb.node_to_pages[test_id(49 - i)] = {49 - i};
    ta.dirty_nodes.insert(test_id(i * 7));
    tb.dirty_nodes.insert(test_id((49 - i) * 7));
    ta.page_to_nodes[i * 11] = {test_id(i)};
    tb.page_to_nodes[(49 - i) * 11] = {test_id(49 - i)};
  }
  a.dependency_tracker = ta;
  b.dependency_tracker = tb;
  const std::string text = document_text(a);
  EXPECT_EQ(text, document_text(b));
  // Page keys in numeric order: "11" follows "0", "22" follows "11", ...
  EXPECT_LT(text.find("\"11\": ["), text.find("\"22\": ["));
  // This pair tells numeric order from text order: as strings, "110" would come before "99". The
  // closing quote in the pattern keeps "11" from matching inside "110".
  EXPECT_LT(text.find("\"99\": ["), text.find("\"110\": ["));
}

// A required number that is not finite would be written as null, which no
// reader accepts: the write fails, names the field and leaves the buffer alone.
TEST(DocumentJson, NonFiniteRequiredNumberFailsAndWritesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Pairs one damage to the document with the path the error must name. std::function gives the
  // lambdas, each of its own type, a common one.
  struct Case {
    std::function<void(DocumentRoot&)> spoil;
    std::string field;
  };
  // Paths carry list indexes and, inside a variant, the name of the alternative, as in
  // color.Spot.fallback_cmyk[3]. An element of an optional list counts as required once the list
  // is there, as column_proportions[1] shows. The lambdas hold nan and inf by reference, so the
  // table must not outlive this test body.
  const Case cases[] = {
      {[&](DocumentRoot& d) { d.sections[0].flows[0].paragraphs[1].image->width_pt = nan; },
       "sections[0].flows[0].paragraphs[1].image.width_pt"},
      {[&](DocumentRoot& d) { d.paragraph_styles[1].font_size_pt = inf; }, "paragraph_styles[1].font_size_pt"},
      {[&](DocumentRoot& d) { std::get<Spot>(d.paragraph_styles[0].color).fallback_cmyk[3] = -inf; },
       "paragraph_styles[0].color.Spot.fallback_cmyk[3]"},
      {[&](DocumentRoot& d) { (*d.sections[0].column_proportions)[1] = nan; }, "sections[0].column_proportions[1]"},
      {[&](DocumentRoot& d) { d.sections[0].flows[0].paragraphs[1].spans[1].format.color = Rgb{0, nan, 0}; },
       "sections[0].flows[0].paragraphs[1].spans[1].format.color.Rgb.g"},
      {[&](DocumentRoot& d) { d.sections[0].flows[0].paragraphs[2].overrides->manual_leading_offset_pt = nan; },
       "sections[0].flows[0].paragraphs[2].overrides.manual_leading_offset_pt"},
      {[&](DocumentRoot& d) { d.footnote_apparatuses[0].max_band_height_ratio = inf; },
       "footnote_apparatuses[0].max_band_height_ratio"},
      {[&](DocumentRoot& d) { d.running_header->height_pt = nan; }, "running_header.height_pt"},
      {[&](DocumentRoot& d) { d.paragraph_styles[0].drop_cap->margin_pt = nan; }, "paragraph_styles[0].drop_cap.margin_pt"},
  };
  for (const Case& c : cases) {
    // A new document for each case, so that the field spoiled here is the one reported and no
    // earlier damage comes first.
    DocumentRoot d = fixtures::full_document();
    c.spoil(d);
    // A non-empty start value shows that a failed write neither clears the buffer nor leaves a
    // partial document behind it.
    std::string out = "previous";
    const auto result = write_document_json(out, d);
    ASSERT_FALSE(result.has_value()) << c.field;
    EXPECT_EQ(result.error().kind, DocumentOpErrorKind::SerializationError);
    EXPECT_EQ(result.error().display(), "Serialization error: " + c.field + " is not a finite number");
    EXPECT_EQ(out, "previous");
  }
}

// Optional numbers have a null form that reads back as none.
TEST(DocumentJson, NonFiniteOptionalNumberIsNull) {
  DocumentRoot d = fixtures::minimal_document();
  SectionNode section;
  section.id = test_id(5);
  section.column_gutter_pt = std::numeric_limits<float>::infinity();
  d.sections = {section};
  const std::string text = document_text(d);
  // The comma in the pattern shows that the member is written in its place with others after it,
  // not dropped.
  EXPECT_NE(text.find("\"column_gutter_pt\": null,"), std::string::npos);
}

// Two values that C++ can hold but JSON cannot express: an enumerator outside the declared ones,
// and a Custom scheme that lacks the base it wraps.
TEST(DocumentJson, ValuesWithoutAJsonFormFail) {
  struct Case {
    std::function<void(DocumentRoot&)> spoil;
    std::string detail;
  };
  const Case cases[] = {
      {[](DocumentRoot& d) { d.metadata.progression = static_cast<Direction>(9); },
       "metadata.progression holds no known variant"},
      {[](DocumentRoot& d) {
         NumberingScheme broken;
         broken.kind = NumberingScheme::Kind::Custom;  // no base
         // The fixture's scheme is a Custom around another Custom. Replacing the inner base puts
         // the fault one level further down, which is why Custom.base appears twice in the
         // expected path.
         d.footnote_apparatuses[0].numbering_scheme.base->base = vmr::core::HeapValue<NumberingScheme>(broken);
       },
       "footnote_apparatuses[0].numbering_scheme.Custom.base.Custom.base is a Custom numbering scheme without a base"},
  };
  for (const Case& c : cases) {
    DocumentRoot d = fixtures::full_document();
    c.spoil(d);
    std::string out;
    const auto result = write_document_json(out, d);
    ASSERT_FALSE(result.has_value()) << c.detail;
    // detail is the bare message; display() puts "Serialization error: " in front of it.
    EXPECT_EQ(result.error().detail, c.detail);
    EXPECT_TRUE(out.empty());
  }
}

// Every variant of every enumeration, pretty at the root.
TEST(DocumentJson, EnumerationForms) {
  using HK = HeadingLevel::Kind;
  using RK = HeaderExtractionRule::Kind;
  using NK = NumberingScheme::Kind;
  using XK = CrossReferenceKind::Kind;
  struct Case {
    std::function<vmr::json::WriteStatus(vmr::json::Writer&)> write;
    std::string text;
  };
  // Wraps a value in a closure that writes it later. The static type of the argument picks the
  // writer, so a DeviceCmyk has to be passed as a Color to get the form with the variant name
  // around it.
  auto unit = [](auto value) {
    return [value](vmr::json::Writer& w) { return vmr::json::default_reader_t<decltype(value)>::write(w, value); };
  };
  // A variant without content is a bare string. One with content is an object whose single key is
  // the variant name, indented by two spaces per level. Raw strings hold the one-line forms; the
  // others spell out their line breaks.
  const Case cases[] = {
      {unit(Direction::Ltr), R"("Ltr")"},
      {unit(Alignment::Center), R"("Center")"},
      {unit(AhaltermStretch::StaticSwash), R"("StaticSwash")"},
      {unit(ColumnSpan::SpanAllColumns), R"("SpanAllColumns")"},
      {unit(PageBreakMode::EvenPage), R"("EvenPage")"},
      {unit(ColumnDistribution::Sequential), R"("Sequential")"},
      {unit(MasoreticVariant::Teluyah), R"("Teluyah")"},
      {unit(FlowType::Footnote), R"("Footnote")"},
      {unit(OrnamentPosition::SectionHeaderFrame), R"("SectionHeaderFrame")"},
      {unit(AnchorBias::After), R"("After")"},
      {unit(FolioPosition::InnerSpine), R"("InnerSpine")"},
      {unit(NumberingScope::PerSection), R"("PerSection")"},
      {unit(HeadingLevel{HK::Subsection, {}}), R"("Subsection")"},
      {unit(HeadingLevel{HK::Clause, {}}), R"("Clause")"},
      {unit(HeadingLevel{HK::Custom, "Appendix"}), "{\n  \"Custom\": \"Appendix\"\n}"},
      {unit(NumberingScheme::roman_lower()), R"("RomanLower")"},
      {unit(NumberingScheme::hebrew(NK::TorahSiman, GematriaStyle::PlainLetters)),
       "{\n  \"TorahSiman\": \"PlainLetters\"\n}"},
      {unit(NumberingScheme::hebrew(NK::TorahSeif, GematriaStyle::StandardPunctuation)),
       "{\n  \"TorahSeif\": \"StandardPunctuation\"\n}"},
      {unit(NumberingScheme::custom("(", NumberingScheme::arabic(), ")")),
       "{\n  \"Custom\": {\n    \"prefix\": \"(\",\n    \"base\": \"Arabic\",\n    \"suffix\": \")\"\n  }\n}"},
      {unit(HeaderExtractionRule{RK::DocumentTitle, {}, {}}), R"("DocumentTitle")"},
      {unit(HeaderExtractionRule{RK::CurrentSectionTitle, {}, {}}), R"("CurrentSectionTitle")"},
      {unit(HeaderExtractionRule{RK::FirstMarkerOnPage, {}, {}}), R"("FirstMarkerOnPage")"},
      {unit(HeaderExtractionRule{RK::LastMarkerOnPage, {}, {}}), R"("LastMarkerOnPage")"},
      {unit(HeaderExtractionRule{RK::Static, "כותרת", {}}), "{\n  \"Static\": \"כותרת\"\n}"},
      {unit(HeaderExtractionRule{RK::OutlineLevelTitle, {}, HeadingLevel{HK::Part, {}}}),
       "{\n  \"OutlineLevelTitle\": \"Part\"\n}"},
      {unit(HeaderExtractionRule{RK::FirstAndLastMarkerRange, " - ", {}}),
       "{\n  \"FirstAndLastMarkerRange\": {\n    \"separator\": \" - \"\n  }\n}"},
      {unit(CrossReferenceKind{XK::PageNumber, {}}), R"("PageNumber")"},
      {unit(CrossReferenceKind{XK::SectionTitle, {}}), R"("SectionTitle")"},
      {unit(CrossReferenceKind{XK::NumberLabel, {}}), R"("NumberLabel")"},
      {unit(CrossReferenceKind{XK::CustomTemplate, "p. {page}"}), "{\n  \"CustomTemplate\": \"p. {page}\"\n}"},
      {unit(Color{DeviceCmyk{0.0f, 0.5f, 1.0f, 0.25f}}),
       "{\n  \"DeviceCmyk\": {\n    \"c\": 0.0,\n    \"m\": 0.5,\n    \"y\": 1.0,\n    \"k\": 0.25\n  }\n}"},
  };
  for (const Case& c : cases) {
    std::string out;
    vmr::json::Writer w(out);
    ASSERT_TRUE(c.write(w)) << c.text;
    EXPECT_EQ(out, c.text);
  }
}

// The page-set writer at a depth of three, as nested in a tracker.
TEST(DocumentJson, PageSetAtDepth) {
  using PageSet = vmr::json::default_reader_t<std::set<PageNumber>>;
  std::string out;
  vmr::json::Writer w(out);
  w.begin_object();
  w.key("a");
  w.begin_object();
  w.key("b");
  w.begin_object();
  w.key("c");
  // Given out of order on purpose: the set sorts 12 and 3, so 3 is written first.
  ASSERT_TRUE(PageSet::write(w, {12, 3}));
  w.key("d");
  // An empty set stays on one line as []. Coming after a filled one, it also checks that the comma
  // and the indentation are right once an array has closed.
  ASSERT_TRUE(PageSet::write(w, {}));
  w.end_object();
  w.end_object();
  w.end_object();
  EXPECT_EQ(out,
            "{\n  \"a\": {\n    \"b\": {\n      \"c\": [\n        3,\n        12\n      ],\n"
            "      \"d\": []\n    }\n  }\n}");
}

}  // namespace
