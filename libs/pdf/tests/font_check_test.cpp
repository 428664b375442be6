#include "vmr/pdf/font_check.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "vmr/typeset/fonts/font_file.hpp"
#include "vmr/typeset/fonts/sfnt.hpp"

namespace vmr::pdf {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kNotoSerif =
    std::string(VMR_SOURCE_DIR) + "/assets/fonts/NotoSerifHebrew-Regular.ttf";
constexpr const char* kCulmusOtf = "/usr/share/fonts/truetype/culmus/DavidCLM-Medium.otf";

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
  Bytes woff2(40, 0);
  std::memcpy(woff2.data(), "wOF2", 4);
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
    EXPECT_EQ(text.ends_with(R"("report":null})"), !c.has_report) << text;
  }
  EXPECT_TRUE(check_pdfx_font_embedding(noto_with_fs_type(0x0006), "").valid);
}

TEST(FontCheck, FallbackNameIsTheFileStem) {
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
  const auto huge =
      std::filesystem::temp_directory_path() / ("vmr-huge-" + std::to_string(::getpid()) + ".ttf");
  std::ofstream(huge).put('x');
  std::filesystem::resize_file(huge, typeset::kMaxFontFileBytes + 1);  // sparse, nothing is read
  const auto report = load_custom_font_file(huge);
  std::filesystem::remove(huge);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error(), typeset::kFontFileTooLarge);
}

}  // namespace
}  // namespace vmr::pdf
