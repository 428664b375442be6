#pragma once
// The prepress preflight: six checks of a typeset document against the
// settings of a PDF/X export (fonts, colour, page geometry, images, column
// balance, frame overset), each with a status, a summary and detail lines,
// plus the font coverage problems and counters. Reads its inputs only.
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/pdf/asset_lookup.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/output_condition.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

enum class CheckStatus : std::uint8_t { Pass, Warning, Fail };  // worst is highest

struct PreflightCheck {
  std::string id;
  std::string category;
  std::string title;
  CheckStatus status = CheckStatus::Pass;
  std::string summary;
  std::vector<std::string> details;
  friend bool operator==(const PreflightCheck&, const PreflightCheck&) = default;
};

struct FontCoverageIssue {
  std::string family_name;
  bool missing_family = false;
  bool missing_hebrew_coverage = false;
  bool missing_niqqud_coverage = false;
  bool missing_taamim_coverage = false;
  std::size_t affected_paragraphs = 0;
  friend bool operator==(const FontCoverageIssue&, const FontCoverageIssue&) = default;
};

// A character that no face had, set as its face's glyph 0 (an empty box in
// print): how often, and on which pages (from 1, ascending, the first
// kListedPages of them).
struct MissingGlyph {
  std::uint32_t character = 0;
  std::size_t count = 0;
  std::vector<std::size_t> pages;
  std::size_t page_count = 0;
  friend bool operator==(const MissingGlyph&, const MissingGlyph&) = default;
};

// Characters set in a face other than the one their style names, by that
// face; `system` for a face of this computer's fonts, which the book then
// depends on.
struct FallbackFace {
  std::string face;
  std::size_t characters = 0;
  std::vector<std::size_t> pages;
  std::size_t page_count = 0;
  bool system = false;
  friend bool operator==(const FallbackFace&, const FallbackFace&) = default;
};

inline constexpr std::size_t kListedPages = 20;

struct PreflightReport {
  CheckStatus overall_status = CheckStatus::Pass;
  std::string profile_name;
  std::string pdfx_standard;
  std::size_t total_pages = 0;
  std::vector<PreflightCheck> checks;  // always the six, in table order
  std::vector<FontCoverageIssue> missing_fonts;
  std::size_t low_dpi_images_count = 0;
  std::size_t balance_warnings_count = 0;
  std::vector<MissingGlyph> missing_glyphs;   // by character, ascending
  std::vector<FallbackFace> fallback_faces;   // by face name, byte order
  std::size_t missing_glyph_count = 0;        // glyphs set as glyph 0
  std::size_t fallback_character_count = 0;   // characters set in another face
};

struct CheckDefinition {
  std::string_view id;
  std::string_view category;
  std::string_view title;
};

inline constexpr std::array<CheckDefinition, 6> kPreflightChecks{{
    {"fonts", "Fonts", "Font Embedding & Hebrew Coverage"},
    {"color", "Color", "ICC Profile & Ink Limit (TAC <= 300%)"},
    {"geometry", "Geometry", "TrimBox & Bleed Margins"},
    {"images", "Images", "Raster Image Effective DPI"},
    {"columns", "Layout", "Column Height Balance"},
    {"pagination", "Pagination", "Overset & Frame Boundaries"},
}};

// The thresholds the checks judge by.
inline constexpr float kMinimumBleedPt = 8.5f;      // 3 mm, below: Warning
inline constexpr float kFailDpi = 150.0f;           // below: Fail
inline constexpr float kPrintDpi = 300.0f;          // below: Warning
inline constexpr float kOversetTolerancePt = 1.0f;  // frame bottom past the page, points
inline constexpr float kMarkCoveragePct = 50.0f;    // niqqud or taamim below: missing

// Of the export's settings it reads the bleed, the PDF/X-4 switch, the
// output condition and the image assets: images are looked up and decoded as
// the export would, so an image the PDF would leave out fails the images check.
PreflightReport build_preflight_report(const core::DocumentRoot& document,
                                       std::span<const typeset::PageLayout> pages,
                                       const typeset::FontStore& store,
                                       const PdfDocumentConfig& config);

std::vector<FontCoverageIssue> analyze_glyph_coverage(const typeset::FontStore& store,
                                                      const core::DocumentRoot& document);

// What the pages were set with: the glyph-0 glyphs and the characters set in
// another face than their style's, into the report's lists and counts.
void scan_set_glyphs(std::span<const typeset::PageLayout> pages, const typeset::FontStore& store,
                     PreflightReport& report);

struct ColorScanState {
  float tac_percent = 300;
  std::size_t over_limit_count = 0;
  CheckStatus status = CheckStatus::Pass;
  std::vector<std::string> details;
  std::set<std::string> spot_inks;
};

void scan_document_colors(const core::Color& color, ColorScanState& state);

}  // namespace vmr::pdf
