/*
 * Tests the check that decides whether a font may be embedded, from raw bytes or a file path
 * through to the JSON report. Font bytes are read from disk, made up, or patched to carry chosen
 * embedding rights; the resulting verdict is compared field by field, then serialised and compared
 * as text. Two kinds of failure are kept apart: a font that was read and refused gives a report
 * with valid set to false, while a file that cannot be loaded gives an error and no report.
 */
#include "vmr/pdf/font_check.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "vmr/json/tree_writer.hpp"
#include "vmr/typeset/fonts/font_file.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so callers that depend on a
// file being present have to check the size.
Bytes read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kNotoSerif =
    std::string(VMR_SOURCE_DIR) + "/assets/fonts/NotoSerifHebrew-Regular.ttf";
constexpr const char* kCulmusOtf = "/usr/share/fonts/truetype/culmus/DavidCLM-Medium.otf";

// Overwrites fsType, the big-endian 16-bit field at byte 8 of the OS/2 table, in a copy of the
// font: 0x0208 is stored as 0x02 then 0x08. The size and table offsets stay the same. Checksums
// are not recomputed, so the tests rely on the parser accepting a stale one.
Bytes noto_with_fs_type(std::uint16_t fs_type) {
  Bytes font = read(kNotoSerif);
  const auto face = typeset::sfnt::Face::parse(font);
  const auto* os2 = face->find_record(typeset::sfnt::kTagOs2);
  font[os2->offset + 8] = static_cast<std::uint8_t>(fs_type >> 8);
  font[os2->offset + 9] = static_cast<std::uint8_t>(fs_type);
  return font;
}

std::string json(const FontReport& report) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  write_font_report(w, report);
  return out;
}

TEST(FontCheck, NotoSerifHebrewIsValidWithFullHebrewCoverage) {
  const auto report = load_custom_font_file(kNotoSerif);
  ASSERT_TRUE(report.has_value()) << report.error();
  ASSERT_TRUE(report->valid);
  ASSERT_TRUE(report->report.has_value());
  const typeset::FontAnalysis& a = *report->report;
  EXPECT_EQ(a.family_name, "Noto Serif Hebrew");
  EXPECT_TRUE(a.has_hebrew_letters);
  EXPECT_EQ(a.hebrew_coverage_pct, 100.0f);
  EXPECT_EQ(a.niqqud_coverage_pct, 100.0f);
  EXPECT_EQ(a.taamim_coverage_pct, 100.0f);
  // Pins the start of the text: a valid report goes straight from "valid" to "report", with no
  // "error" or "message" key between them.
  EXPECT_TRUE(json(*report).starts_with(
      R"({"valid":true,"report":{"family_name":"Noto Serif Hebrew","postscript_name":)"))
      << json(*report);
}

TEST(FontCheck, RefusalsCarryCodeSentenceAndReportWhenMeasurable) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string code;
    std::string message;
    bool has_report;
  };
  // The four-byte signature is enough to be recognised as WOFF2; the remaining 36 bytes stay zero.
  Bytes woff2(40, 0);
  std::memcpy(woff2.data(), "wOF2", 4);
  // The first four inputs are refused without measurements, so their report is absent. The two
  // patched fonts parse in full and are refused for their rights, so they keep a report. The
  // 11-byte case is one short of the sfnt header, while the 64-byte case is long enough to reach
  // the signature check.
  const std::vector<Case> cases = {
      {"CFF OpenType (culmus)", read(kCulmusOtf), "RejectCff",
       "OpenType CFF (.otf) PostScript outlines are not yet supported; supply a "
       "TrueType-flavored (.ttf) font with a 'glyf' table.",
       false},
      {"11 bytes", Bytes(11, 0), "InvalidFontBinary",
       "Invalid font binary: file smaller than 12-byte sfnt header", false},
      {"no font", Bytes(64, 'x'), "InvalidFontBinary", "Invalid font binary: unknown magic", false},
      {"WOFF2", woff2, "RejectWoff",
       "Web font formats (WOFF/WOFF2) are not supported for PDF/X prepress; supply a TTF font.",
       false},
      {"restricted", noto_with_fs_type(0x0002), "RestrictedLicense",
       "Font OS/2 fsType=0x0002 restricts embedding (Restricted License); commercial PDF "
       "embedding prohibited.",
       true},
      {"bitmap only", noto_with_fs_type(0x0208), "BitmapOnlyEmbedding",
       "Font OS/2 fsType indicates Bitmap-Only embedding, which is incompatible with vector "
       "PDF/X.",
       true},
  };
  // An absent culmus font would be read as zero bytes and fail below with a misleading code, so
  // the test stops here with the real reason.
  ASSERT_GT(cases[0].bytes.size(), 1000u) << "culmus is not installed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FontReport r = check_pdfx_font_embedding(c.bytes, "stem");
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.error, c.code);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.report.has_value(), c.has_report);
    if (r.report) {
      EXPECT_FALSE(r.report->is_embeddable);
    }
    const std::string text = json(r);
    EXPECT_TRUE(text.starts_with(R"({"valid":false,"error":")" + c.code + R"(","message":")"));
    // Compares two booleans, so it fails both when a null report is missing and when one appears
    // beside measurements.
    EXPECT_EQ(text.ends_with(R"("report":null})"), !c.has_report) << text;
  }
  // 0x0006 sets the restricted bit 0x0002 together with 0x0004, and the more permissive bit wins:
  // the font is accepted.
  EXPECT_TRUE(check_pdfx_font_embedding(noto_with_fs_type(0x0006), "").valid);
}

TEST(FontCheck, FallbackNameIsTheFileStem) {
  // Just the last extension is cut, so "a.b.ttf" gives "a.b", and a leading dot does not start an
  // extension, so ".ttf" stays whole. A path with no file name, or a name that is not valid UTF-8,
  // falls back to "CustomFont".
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {"/fonts/My Font.ttf", "My Font"},
      {"a.b.ttf", "a.b"},
      {".ttf", ".ttf"},
      {"..", ".."},
      {"NoDot", "NoDot"},
      {"/fonts/", "CustomFont"},
      {"bad\xff.ttf", "CustomFont"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(font_fallback_name(path), name) << path;
}

TEST(FontCheck, UnreadableOrHugeFileIsAnErrorNotAReport) {
  EXPECT_FALSE(load_custom_font_file("/nonexistent/font.ttf").has_value());
  // The process id keeps test runs going on at the same time from sharing the file.
  const auto huge =
      std::filesystem::temp_directory_path() / ("vmr-huge-" + std::to_string(::getpid()) + ".ttf");
  // The temporary stream is closed at the end of this statement, so the file exists with its byte
  // written before it is resized.
  std::ofstream(huge).put('x');
  std::filesystem::resize_file(huge, typeset::kMaxFontFileBytes + 1);  // sparse, nothing is read
  const auto report = load_custom_font_file(huge);
  // Removed before the assertions, since a failing ASSERT returns at once and would leave the file
  // behind.
  std::filesystem::remove(huge);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error(), typeset::kFontFileTooLarge);
}


// The report's bytes, as text in field order and as the value tree the font
// commands answer (keys in byte order), for a table of reports.
TEST(FontCheck, ReportsMatchTheirBytes) {
  typeset::FontAnalysis measured;
  measured.family_name = "Frank Ruhl \"Libre\"";
  measured.postscript_name = "FrankRuhlLibre-Bold";
  measured.weight = 700;
  measured.is_bold = true;
  measured.glyph_count = 602;
  measured.units_per_em = 1000;
  measured.has_hebrew_letters = true;
  measured.hebrew_coverage_pct = 100;
  measured.niqqud_coverage_pct = 12.5f;
  // A fraction with no short decimal form: the text writer prints the float as 3.2258065, while
  // the value tree holds it widened to double and prints 3.225806474685669.
  measured.taamim_coverage_pct = 100.0f / 31.0f;
  typeset::FontAnalysis restricted;
  // The PostScript name is left empty here, and an empty one is written as null rather than "".
  restricted.family_name = "דוד";
  restricted.weight = 300;
  restricted.is_italic = true;
  restricted.fs_type = 0x0002;
  restricted.embedding_permission = typeset::EmbeddingPermission::Restricted;
  restricted.is_embeddable = false;
  restricted.hebrew_coverage_pct = 100.0f / 27.0f;

  FontReport valid{true, "", "", measured};
  FontReport refused{false, "RestrictedLicense", "Font OS/2 fsType=0x0002 restricts", restricted};
  FontReport unmeasured{false, "InvalidFontBinary", "Invalid font binary: x\ny", std::nullopt};
  FontReport bare{};
  struct Case {
    const char* name;
    // A reference, so the reports declared above must outlive the table.
    const FontReport& report;
    const char* text;
    const char* value;
  } cases[] = {
      {"valid", valid,
       R"({"valid":true,"report":{"family_name":"Frank Ruhl \"Libre\"","postscript_name":"FrankRuhlLibre-Bold",)"
       R"("weight":700,"is_bold":true,"is_italic":false,"glyph_count":602,"units_per_em":1000,"fs_type":0,)"
       R"("embedding_permission":"Installable","is_embeddable":true,"has_hebrew_letters":true,)"
       R"("hebrew_coverage_pct":100.0,"niqqud_coverage_pct":12.5,"taamim_coverage_pct":3.2258065}})",
       R"({"report":{"embedding_permission":"Installable","family_name":"Frank Ruhl \"Libre\"","fs_type":0,)"
       R"("glyph_count":602,"has_hebrew_letters":true,"hebrew_coverage_pct":100.0,"is_bold":true,)"
       R"("is_embeddable":true,"is_italic":false,"niqqud_coverage_pct":12.5,)"
       R"("postscript_name":"FrankRuhlLibre-Bold","taamim_coverage_pct":3.225806474685669,)"
       R"("units_per_em":1000,"weight":700},"valid":true})"},
      {"refused, measured", refused,
       R"({"valid":false,"error":"RestrictedLicense","message":"Font OS/2 fsType=0x0002 restricts",)"
       R"("report":{"family_name":"דוד","postscript_name":null,"weight":300,"is_bold":false,)"
       R"("is_italic":true,"glyph_count":0,"units_per_em":0,"fs_type":2,)"
       R"("embedding_permission":"Restricted","is_embeddable":false,"has_hebrew_letters":false,)"
       R"("hebrew_coverage_pct":3.7037036,"niqqud_coverage_pct":0.0,"taamim_coverage_pct":0.0}})",
       R"({"error":"RestrictedLicense","message":"Font OS/2 fsType=0x0002 restricts",)"
       R"("report":{"embedding_permission":"Restricted","family_name":"דוד","fs_type":2,"glyph_count":0,)"
       R"("has_hebrew_letters":false,"hebrew_coverage_pct":3.7037036418914795,"is_bold":false,)"
       R"("is_embeddable":false,"is_italic":true,"niqqud_coverage_pct":0.0,"postscript_name":null,)"
       R"("taamim_coverage_pct":0.0,"units_per_em":0,"weight":300},"valid":false})"},
      {"refused, unmeasured", unmeasured,
       R"({"valid":false,"error":"InvalidFontBinary","message":"Invalid font binary: x\ny","report":null})",
       R"({"error":"InvalidFontBinary","message":"Invalid font binary: x\ny","report":null,"valid":false})"},
      {"nothing", bare, R"({"valid":false,"error":"","message":"","report":null})",
       R"({"error":"","message":"","report":null,"valid":false})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json(c.report), c.text) << c.name;
    // The same write_font_report fills a tree instead of a string. nlohmann::json sorts object
    // keys, which is why the expected value starts with "error" or "report" and ends with "valid".
    nlohmann::json tree;
    json::Writer w(tree);
    write_font_report(w, c.report);
    EXPECT_EQ(json::compact_text(tree), c.value) << c.name;
  }
}

}  // namespace
}  // namespace vmr::pdf
