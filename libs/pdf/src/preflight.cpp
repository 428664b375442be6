/*
 * Checks a typeset document for print problems and gathers the findings in a PreflightReport.
 * build_preflight_report first collects font coverage from the document's text and glyph problems
 * from the laid-out pages, because fonts_check reads both from the report. It then runs six
 * checks, each giving a status, a summary and details, and takes the worst status as the overall
 * one. Most checks only read the document, layout and configuration, but the image check really
 * decodes the images, under a pixel budget that makes their order matter. The position of each
 * check must match its entry in kPreflightChecks.
 */
#include "vmr/pdf/preflight.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/pdf/image_xobject.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"

namespace vmr::pdf {
namespace {

// Every text the report writes, in check order.
namespace text {
// The patterns go through fmt::runtime, so the compiler does not compare them with their
// arguments. Placeholders must keep the number, order and types used at the call, or formatting
// throws.
constexpr auto kFontIssue = "{} ({} paragraphs): {}";
constexpr auto kNotInstalled = "font not installed/embedded";
constexpr auto kNoHebrew = "missing Hebrew letters";
constexpr auto kNoNiqqud = "missing Niqqud";
constexpr auto kNoTaamim = "missing Taamim";
constexpr auto kRestricted = "{}: restricted OS/2 fsType=0x{:04X}";
constexpr auto kFontsPass = "All referenced fonts embedded & licensed (TrueType glyf)";
constexpr auto kFontsWarning = "{} font glyph-coverage warning(s) detected";
constexpr auto kFontsFail = "{} missing or unembeddable font(s) detected";
constexpr auto kMissingGlyph = "U+{:04X} set as glyph 0 (an empty box) {} time(s), page(s) {}";
constexpr auto kFallbackFace = "{} character(s) set in {} instead of their style's face, page(s) {}";
constexpr auto kSystemFace =
    "{} character(s) set in {}, a font of this computer and not of the book, page(s) {}";
constexpr auto kMissingGlyphs = "{} glyph(s) in no face, printed as empty boxes";
constexpr auto kFallbackCharacters = "{} character(s) set in a fallback face";
constexpr auto kEmptyInk = "Spot color with empty ink name";
constexpr auto kOverInk =
    "{} color specification(s) exceeded 300% TAC and are auto-clamped via GCR";
constexpr auto kPlates = "Spot /Separation plates: {}";
constexpr auto kColorSummary = "{} (GCR TAC <= 300%)";
constexpr auto kBadGeometry = "Invalid or empty page TrimBox dimensions";
constexpr auto kSmallBleed = "Bleed is {:.2f}pt (< 8.5pt / 3mm commercial print standard)";
constexpr auto kGeometryPass = "TrimBox valid; Bleed {:.1f}pt (>= 3mm)";
constexpr auto kDpiFail = "Page {}: {} effective {:.0f} DPI (< 150 DPI minimum)";
constexpr auto kDpiWarning = "Page {}: {} effective {:.0f} DPI (150-299 DPI print warning)";
constexpr auto kImageMissing = "Page {}: {} not found among the assets; left out of the PDF";
constexpr auto kImageUndecodable = "Page {}: {} cannot be decoded ({}); left out of the PDF";
constexpr auto kImageOverBudget =
    "Page {}: {} is beyond the export's image budget ({}); left out of the PDF";
constexpr auto kNoImages = "No raster images placed (vector-only text)";
constexpr auto kImagesPass = "All {} image(s) >= 300 effective DPI";
constexpr auto kImagesLow = "{} of {} image(s) below 300 DPI";
constexpr auto kImagesLeftOut = "{} of {} image(s) missing or undecodable; left out of the PDF";
constexpr auto kColumnsWarning = "{} column balance warning(s) (> 2.0pt delta)";
constexpr auto kColumnsPass = "Column bottoms aligned within <= 2.0pt tolerance";
constexpr auto kOverset = "Page {} frame '{}' exceeds page bottom by {:.1f}pt";
constexpr auto kOversetSummary = "{} overset warning(s) detected";
constexpr auto kPaginationPass = "{} page(s) free of frame overset";
}  // namespace text

// Both ends of these ranges are inclusive.
constexpr char32_t kLetterFirst = 0x05D0, kLetterLast = 0x05EA;
constexpr char32_t kTaamimFirst = 0x0591, kTaamimLast = 0x05AF;

// The points counted here are one run and three single characters; U+05BD to U+05C0, which lie
// between them, do not count.
bool is_niqqud(char32_t c) {
  return (c >= 0x05B0 && c <= 0x05BC) || c == 0x05C1 || c == 0x05C2 || c == 0x05C7;
}

// What the text set in one family asks of its font. The flags only ever turn on, so the results of
// several scans add up.
struct FamilyUsage {
  std::size_t paragraphs = 0;
  bool uses_letters = false, uses_niqqud = false, uses_taamim = false;
};

// A name that is blank after trimming names no face and is left out of the coverage analysis.
bool family_counts(std::string_view family) {
  return !utf8::trim_white_space(family).empty();
}

// Every character counted lies in U+0580..U+05FF, two bytes led by 0xD6 or
// 0xD7. Neither byte can continue a sequence and a bad sequence is read one
// byte at a time, so each such byte begins a character of its own: the
// scan looks at those pairs alone (a book is megabytes of text, read on
// every typeset), and stops once nothing more can be learnt.
void scan_text(FamilyUsage& usage, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t at = 0; at + 1 < size; ++at) {
    // Clearing the lowest bit lets one comparison match both lead bytes, 0xD6 and 0xD7.
    if ((bytes[at] & 0xFE) != 0xD6 || (bytes[at + 1] & 0xC0) != 0x80) continue;
    // Five bits come from the lead byte and six from the next: D7 90 gives 0x5C0 + 0x10 = U+05D0,
    // the first letter.
    const char32_t c = (char32_t{bytes[at] & 0x1Fu} << 6) | (bytes[at + 1] & 0x3Fu);
    // Steps over the second byte; the loop's own increment then moves to the next character.
    ++at;
    usage.uses_letters = usage.uses_letters || (c >= kLetterFirst && c <= kLetterLast);
    usage.uses_niqqud = usage.uses_niqqud || is_niqqud(c);
    usage.uses_taamim = usage.uses_taamim || (c >= kTaamimFirst && c <= kTaamimLast);
    if (usage.uses_letters && usage.uses_niqqud && usage.uses_taamim) return;
  }
}

// The paragraph counts even when its text is empty or holds no Hebrew.
void count_text(FamilyUsage& usage, std::string_view text) {
  ++usage.paragraphs;
  scan_text(usage, text);
}

// The paragraph's spans that name a face of their own: each counts for its
// family, whose characters are those of its spans. The span bounds are found
// in one walk over the text, and the spans of one family are joined before
// their text is scanned, so that neither many spans nor spans over each
// other make a long paragraph cost more than a walk or two over it.
void count_family_spans(std::map<std::string, FamilyUsage>& families,
                        const core::ParagraphNode& paragraph) {
  // The family pointer refers to the name inside the paragraph's span, so a Range is valid only
  // while the paragraph is unchanged.
  struct Range {
    const std::string* family;
    std::size_t from, to;  // bytes
  };
  std::vector<const std::string*> named;
  // Named span i owns entries 2i and 2i + 1, and the byte offsets below are read by the same
  // indexes.
  std::vector<std::size_t> bounds;  // characters: start and end of each named span
  for (const core::TextSpan& span : paragraph.spans) {
    const auto& family = span.format.font_family;
    if (!family || !family_counts(*family)) continue;
    named.push_back(&*family);
    bounds.push_back(span.start);
    // A span whose end lies before its start becomes an empty one, so no range runs backwards.
    bounds.push_back(std::max(span.start, span.end));
  }
  if (named.empty()) return;
  const std::vector<std::size_t> bytes = utf8::byte_offsets(paragraph.text, bounds);
  std::vector<Range> ranges;
  ranges.reserve(named.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    // Counted before the emptiness test: a span without text still refers to its family, although
    // it has nothing to scan.
    ++families[*named[i]].paragraphs;
    if (bytes[2 * i] < bytes[2 * i + 1])
      ranges.push_back({named[i], bytes[2 * i], bytes[2 * i + 1]});
  }
  // Names are compared by value, since equal families come from different spans and have different
  // addresses. Ordering by start within a family is what allows the single merging pass below.
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
    if (*a.family != *b.family) return *a.family < *b.family;
    return a.from < b.from;
  });
  // Joins ranges of one family that overlap or touch. Bytes 0-10, 5-12 and 12-20 are scanned once
  // as 0-20, while 25-30 starts a new run.
  for (std::size_t i = 0; i < ranges.size();) {
    const Range& first = ranges[i];
    std::size_t to = first.to;
    std::size_t j = i + 1;
    while (j < ranges.size() && *ranges[j].family == *first.family && ranges[j].from <= to)
      to = std::max(to, ranges[j++].to);
    scan_text(families[*first.family],
              std::string_view(paragraph.text).substr(first.from, to - first.from));
    i = j;
  }
}

// Relies on the enumerators of CheckStatus rising in value from Pass through Warning to Fail.
CheckStatus worst(CheckStatus a, CheckStatus b) {
  return std::max(a, b);
}

// Starts a check as passed, with an empty summary and no details. The index selects the id,
// category and title, so each check function passes its own fixed position.
PreflightCheck make_check(std::size_t index) {
  const CheckDefinition& d = kPreflightChecks[index];
  return {
      std::string(d.id), std::string(d.category), std::string(d.title), CheckStatus::Pass, {}, {}};
}

// Lists every shortcoming that is set, so a missing family whose text uses Hebrew letters gives
// "font not installed/embedded, missing Hebrew letters".
std::string issue_words(const FontCoverageIssue& issue) {
  std::vector<std::string_view> words;
  if (issue.missing_family) words.push_back(text::kNotInstalled);
  if (issue.missing_hebrew_coverage) words.push_back(text::kNoHebrew);
  if (issue.missing_niqqud_coverage) words.push_back(text::kNoNiqqud);
  if (issue.missing_taamim_coverage) words.push_back(text::kNoTaamim);
  return fmt::format("{}", fmt::join(words, ", "));
}

// "3, 5, 9", with "…" after the listed ones when there were more.
std::string page_list(const std::vector<std::size_t>& pages, std::size_t page_count) {
  std::string out = fmt::format("{}", fmt::join(pages, ", "));
  if (page_count > pages.size()) out += ", …";
  return out;
}

// A page joins a list once (pages come in order), the first kListedPages of
// them written down.
void note_page(std::vector<std::size_t>& pages, std::size_t& page_count, std::size_t& last,
               std::size_t page) {
  // The callers' last value starts at 0, which is no page number because pages count from 1, so
  // the first page is noted.
  if (page == last) return;
  last = page;
  ++page_count;
  // The count goes on after the list is full, which is how page_list knows to add the ellipsis.
  if (pages.size() < kListedPages) pages.push_back(page);
}

// Reads the coverage issues and glyph findings already stored in the report, so both scans must
// have run before it.
PreflightCheck fonts_check(const PreflightReport& report, const typeset::FontStore& store) {
  const std::vector<FontCoverageIssue>& issues = report.missing_fonts;
  PreflightCheck check = make_check(0);
  for (const FontCoverageIssue& issue : issues) {
    check.details.push_back(fmt::format(fmt::runtime(text::kFontIssue), issue.family_name,
                                        issue.affected_paragraphs, issue_words(issue)));
    // A missing face or missing letters fail the check, while missing points or accents alone only
    // warn.
    check.status = worst(check.status, issue.missing_family || issue.missing_hebrew_coverage
                                           ? CheckStatus::Fail
                                           : CheckStatus::Warning);
  }
  std::size_t restricted = 0;
  for (const auto& [family, face] : typeset::custom_font_faces(store)) {
    const auto analysis = typeset::lookup_font_info(store, family);
    // A face that could not be analysed is passed over here; only a known embedding restriction
    // counts.
    if (!analysis || analysis->is_embeddable) continue;
    check.details.push_back(
        fmt::format(fmt::runtime(text::kRestricted), family, analysis->fs_type));
    check.status = CheckStatus::Fail;
    ++restricted;
  }
  for (const MissingGlyph& m : report.missing_glyphs)
    check.details.push_back(fmt::format(fmt::runtime(text::kMissingGlyph), m.character, m.count,
                                        page_list(m.pages, m.page_count)));
  for (const FallbackFace& f : report.fallback_faces)
    check.details.push_back(fmt::format(
        fmt::runtime(f.system ? text::kSystemFace : text::kFallbackFace), f.characters, f.face,
        page_list(f.pages, f.page_count)));
  // These findings can raise a pass to a warning but never lower a failure found above.
  if (report.missing_glyph_count > 0 || report.fallback_character_count > 0)
    check.status = worst(check.status, CheckStatus::Warning);
  switch (check.status) {
    case CheckStatus::Pass:
      check.summary = text::kFontsPass;
      break;
    case CheckStatus::Warning: {
      // At least one part is present, because a warning comes only from a coverage issue or from
      // one of the two glyph counts. Several are joined as "...; ...".
      std::vector<std::string> parts;
      if (!issues.empty())
        parts.push_back(fmt::format(fmt::runtime(text::kFontsWarning), issues.size()));
      if (report.missing_glyph_count > 0)
        parts.push_back(fmt::format(fmt::runtime(text::kMissingGlyphs), report.missing_glyph_count));
      if (report.fallback_character_count > 0)
        parts.push_back(
            fmt::format(fmt::runtime(text::kFallbackCharacters), report.fallback_character_count));
      check.summary = fmt::format("{}", fmt::join(parts, "; "));
      break;
    }
    case CheckStatus::Fail:
      check.summary = fmt::format(fmt::runtime(text::kFontsFail), issues.size() + restricted);
      break;
  }
  return check;
}

// Scans the paragraph styles and then the colours actually set on the pages, all into one state. A
// colour is counted at each place it occurs, so the over-limit number is one of specifications and
// not of distinct colours.
PreflightCheck color_check(const core::DocumentRoot& document,
                           std::span<const typeset::PageLayout> pages, OutputCondition condition) {
  ColorScanState state;
  // The limit must be set before the first scan, which compares each colour with it.
  state.tac_percent = condition_info(condition).tac_percent;
  for (const core::ParagraphStyle& style : document.paragraph_styles)
    scan_document_colors(style.color, state);
  for (const typeset::PageLayout& page : pages) {
    for (const typeset::FrameLayout& frame : page.frames)
      for (const typeset::LineLayout& line : frame.lines)
        for (const core::Color& color : line.colors) scan_document_colors(color, state);
    for (const typeset::OrnamentPlacement& ornament : page.ornaments)
      scan_document_colors(ornament.color, state);
  }
  PreflightCheck check = make_check(1);
  if (state.over_limit_count > 0 && state.status == CheckStatus::Pass) {
    state.status = CheckStatus::Warning;
    state.details.push_back(fmt::format(fmt::runtime(text::kOverInk), state.over_limit_count));
  }
  if (!state.spot_inks.empty())
    state.details.push_back(
        fmt::format(fmt::runtime(text::kPlates), fmt::join(state.spot_inks, ", ")));
  check.status = state.status;
  check.details = std::move(state.details);
  check.summary =
      fmt::format(fmt::runtime(text::kColorSummary), condition_info(condition).identifier);
  return check;
}

PreflightCheck geometry_check(std::span<const typeset::PageLayout> pages, float bleed_pt) {
  PreflightCheck check = make_check(2);
  // The negated comparison also catches a NaN size, which "<= 0" would let through. A document
  // without pages is invalid as well.
  const bool bad = pages.empty() || std::any_of(pages.begin(), pages.end(), [](const auto& p) {
                     return !(p.dimensions.width > 0) || !(p.dimensions.height > 0);
                   });
  if (bad) {
    check.status = CheckStatus::Fail;
    check.summary = text::kBadGeometry;
  } else if (bleed_pt < kMinimumBleedPt) {
    check.status = CheckStatus::Warning;
    check.summary = fmt::format(fmt::runtime(text::kSmallBleed), bleed_pt);
  } else {
    check.summary = fmt::format(fmt::runtime(text::kGeometryPass), bleed_pt);
    // A pass returns here so that its summary is not repeated among the details, where only
    // problems belong.
    return check;
  }
  check.details.push_back(check.summary);
  return check;
}

// Whether the export would embed an image: found among the assets,
// decodable and within the export's pixel budget, which images spend in the
// order the export meets them (this class is asked in that order); the
// reason otherwise.
class ImageAvailability {
 public:
  // The assets are held by reference and must outlive this object.
  ImageAvailability(const AssetMap& assets, bool pdfx4) : assets_(assets), pdfx4_(pdfx4) {}

  // Lets images_check choose between its three messages: not found, undecodable or over budget.
  struct Problem {
    std::string text;  // empty: not found; else the decoder's error
    bool over_budget = false;
  };

  // nullopt: embedded.
  const std::optional<Problem>& problem(const std::string& path) {
    // Each path is decoded at most once, so an image placed on many pages is charged to the budget
    // a single time and gets the same answer everywhere.
    auto it = known_.find(path);
    if (it != known_.end()) return it->second;
    std::optional<Problem> problem;
    const auto* bytes = find_asset(assets_, path, "images/");
    if (!bytes) {
      // The empty text is the mark for an asset that was not found.
      problem = Problem{};
    } else if (auto decoded = decode_image_for_pdf(*bytes, !pdfx4_, &budget_); !decoded) {
      problem = Problem{decoded.error().display(),
                        decoded.error().kind == ImageDecodeErrorKind::OverBudget};
    }
    // The returned reference stays valid while further paths are added, because std::map does not
    // move its elements.
    return known_.emplace(path, std::move(problem)).first->second;
  }

 private:
  const AssetMap& assets_;
  bool pdfx4_;
  // Handed to each decode in turn, so whether a later image still fits depends on those asked
  // about before it.
  ImagePixelBudget budget_;
  std::map<std::string, std::optional<Problem>, std::less<>> known_;
};

PreflightCheck images_check(std::span<const typeset::PageLayout> pages,
                            const PdfDocumentConfig& config, std::size_t& low_count) {
  PreflightCheck check = make_check(3);
  ImageAvailability availability(config.image_assets, config.pdfx4);
  std::size_t total = 0, left_out = 0;
  // The count is an output that goes straight into the report, so it is reset before use.
  low_count = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::size_t number = p + 1;
    for (const typeset::ImagePlacement& image : pages[p].images) {
      ++total;
      // Blank pages draw no images, so nothing is left out there. An image
      // left out is still judged by the resolution its placement records.
      if (!pages[p].is_blank) {
        if (const auto& problem = availability.problem(image.asset_path)) {
          ++left_out;
          check.status = CheckStatus::Fail;
          check.details.push_back(
              problem->text.empty()
                  ? fmt::format(fmt::runtime(text::kImageMissing), number, image.asset_path)
                  : fmt::format(fmt::runtime(problem->over_budget ? text::kImageOverBudget
                                                                  : text::kImageUndecodable),
                                number, image.asset_path, problem->text));
        }
      }
      // Takes the lower of the two known resolutions, with NaN standing for an unknown one. 320
      // and 280 are judged as 280; NaN and 200 as 200.
      float dpi = NAN;
      for (const float v : {image.effective_dpi_x, image.effective_dpi_y})
        if (!std::isnan(v)) dpi = std::isnan(dpi) ? v : std::min(dpi, v);
      // Leaves out images whose resolution is unknown, since NaN fails the comparison, along with
      // zero and negative values.
      if (!(dpi > 0)) continue;
      if (dpi < kFailDpi) {
        ++low_count;
        check.status = CheckStatus::Fail;
        check.details.push_back(
            fmt::format(fmt::runtime(text::kDpiFail), number, image.asset_path, dpi));
      } else if (dpi < kPrintDpi) {
        ++low_count;
        // Goes through worst() so that a failure from an earlier image is not lowered to a
        // warning.
        check.status = worst(check.status, CheckStatus::Warning);
        check.details.push_back(
            fmt::format(fmt::runtime(text::kDpiWarning), number, image.asset_path, dpi));
      }
    }
  }
  // The most serious finding supplies the summary: images left out come before low resolution. One
  // image can count in both, and its details name both.
  if (total == 0)
    check.summary = text::kNoImages;
  else if (left_out > 0)
    check.summary = fmt::format(fmt::runtime(text::kImagesLeftOut), left_out, total);
  else if (low_count == 0)
    check.summary = fmt::format(fmt::runtime(text::kImagesPass), total);
  else
    check.summary = fmt::format(fmt::runtime(text::kImagesLow), low_count, total);
  return check;
}

// Collects the layout's own diagnostics from the pages and measures nothing itself. Those that
// carry a waiver are passed over.
PreflightCheck columns_check(std::span<const typeset::PageLayout> pages, std::size_t& count) {
  PreflightCheck check = make_check(4);
  count = 0;
  for (const typeset::PageLayout& page : pages) {
    for (const typeset::LayoutDiagnostic& d : page.diagnostics) {
      if (d.waiver) continue;
      // The balance code is tested first, so it gives a warning whatever its severity. Other
      // diagnostics go by severity, and those that are neither warning nor error are skipped
      // without being counted.
      if (d.code == typeset::kColumnBalanceDeltaExceeded ||
          d.severity == typeset::DiagnosticSeverity::Warning) {
        check.status = worst(check.status, CheckStatus::Warning);
      } else if (d.severity == typeset::DiagnosticSeverity::Error) {
        check.status = CheckStatus::Fail;
      } else {
        continue;
      }
      ++count;
      check.details.push_back(d.message);
    }
  }
  check.summary = count > 0 ? fmt::format(fmt::runtime(text::kColumnsWarning), count)
                            : std::string(text::kColumnsPass);
  return check;
}

PreflightCheck pagination_check(std::span<const typeset::PageLayout> pages) {
  PreflightCheck check = make_check(5);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const float page_height = pages[p].dimensions.height;
    for (const typeset::FrameLayout& frame : pages[p].frames) {
      // Layout y grows downwards, so this is how far the frame's lower edge lies below the page.
      // On a page 600 high, a frame at y 500 with height 110 is over by 10.
      const float over = (frame.rect.y + frame.rect.height) - page_height;
      if (over > kOversetTolerancePt) {
        check.details.push_back(
            fmt::format(fmt::runtime(text::kOverset), p + 1, frame.frame_id, over));
        // Overset only warns; this check never fails.
        check.status = CheckStatus::Warning;
      }
    }
  }
  // Each overset frame added exactly one detail, so the number of details is the number of frames.
  check.summary = check.details.empty()
                      ? fmt::format(fmt::runtime(text::kPaginationPass), pages.size())
                      : fmt::format(fmt::runtime(text::kOversetSummary), check.details.size());
  return check;
}

}  // namespace

// Gathers what every family is used for, then compares that with the font store. The map is
// ordered by name, so the issues come out in a stable alphabetical order.
std::vector<FontCoverageIssue> analyze_glyph_coverage(const typeset::FontStore& store,
                                                      const core::DocumentRoot& document) {
  std::map<std::string, FamilyUsage> families;
  // Merely naming a family in a style creates its entry, so a missing font is reported even when
  // no paragraph uses it, with 0 paragraphs.
  for (const core::ParagraphStyle& style : document.paragraph_styles)
    if (family_counts(style.font_family)) families[style.font_family];
  for (const core::CharacterStyle& style : document.character_styles)
    if (style.font_family && family_counts(*style.font_family)) families[*style.font_family];
  for (const core::SectionNode& section : document.sections) {
    for (const core::Flow& flow : section.flows) {
      for (const core::ParagraphNode& paragraph : flow.paragraphs) {
        // The resolved style decides which family the whole paragraph counts for. Spans with a
        // family of their own are added separately below, so their characters count for both.
        const core::ParagraphStyle style =
            core::resolve_paragraph_style(paragraph, document.paragraph_styles);
        if (family_counts(style.font_family))
          count_text(families[style.font_family], paragraph.text);
        count_family_spans(families, paragraph);
      }
    }
  }
  std::vector<FontCoverageIssue> issues;
  for (const auto& [family, usage] : families) {
    // The four flags start as false, in the order of the struct's fields, followed by the
    // paragraph count.
    FontCoverageIssue issue{family, false, false, false, false, usage.paragraphs};
    if (!store.faces.contains(family)) {
      issue.missing_family = true;
      // With no face there is no coverage at all, so everything the text uses is missing.
      issue.missing_hebrew_coverage = usage.uses_letters;
      issue.missing_niqqud_coverage = usage.uses_niqqud;
      issue.missing_taamim_coverage = usage.uses_taamim;
      issues.push_back(std::move(issue));
      continue;
    }
    const auto analysis = typeset::lookup_font_info(store, family);
    // An installed face without analysis data raises no issue, as nothing is known against it.
    if (!analysis) continue;
    // A gap counts only when the text needs those characters: a font without accents is no problem
    // for a family whose text has none.
    issue.missing_hebrew_coverage = usage.uses_letters && !analysis->has_hebrew_letters;
    issue.missing_niqqud_coverage =
        usage.uses_niqqud && analysis->niqqud_coverage_pct < kMarkCoveragePct;
    issue.missing_taamim_coverage =
        usage.uses_taamim && analysis->taamim_coverage_pct < kMarkCoveragePct;
    if (issue.missing_hebrew_coverage || issue.missing_niqqud_coverage ||
        issue.missing_taamim_coverage)
      issues.push_back(std::move(issue));
  }
  return issues;
}

// Appends to the report's lists and adds to its counters, so it is meant to run once on a fresh
// report.
void scan_set_glyphs(std::span<const typeset::PageLayout> pages, const typeset::FontStore& store,
                     PreflightReport& report) {
  std::map<std::uint32_t, MissingGlyph> missing;
  std::map<std::string, FallbackFace, std::less<>> fallbacks;
  // Kept beside the results because the last page noted is needed only during the walk and has no
  // place in the report.
  std::map<std::uint32_t, std::size_t> missing_last;  // the last page noted
  std::map<std::string, std::size_t, std::less<>> fallback_last;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::size_t page = p + 1;
    for (const typeset::FrameLayout& frame : pages[p].frames) {
      for (const typeset::LineLayout& line : frame.lines) {
        for (const typeset::PositionedGlyph& g : line.glyphs) {
          // Glyphs of no face of the line (estimated, or drawn by character
          // from the fallback face) are not the faces' to judge.
          if (!g.character || g.font_index >= line.fonts.size()) continue;
          // Glyph 0 is the font's .notdef glyph, drawn for characters it lacks. The same glyph may
          // also be a fallback one, and is then counted in both lists.
          if (g.glyph_id == 0) {
            MissingGlyph& m = missing[static_cast<std::uint32_t>(*g.character)];
            m.character = static_cast<std::uint32_t>(*g.character);
            ++m.count;
            ++report.missing_glyph_count;
            note_page(m.pages, m.page_count, missing_last[m.character], page);
          }
          if (g.fallback) {
            const std::string& face = line.fonts[g.font_index];
            // Looked up before inserting, so that the search for a system face runs once per face
            // and not once per character.
            auto it = fallbacks.find(face);
            if (it == fallbacks.end()) {
              FallbackFace f;
              f.face = face;
              // A face in the book's own store is never called a system face, even if the computer
              // has one of the same name.
              f.system = !store.faces.contains(face) && typeset::find_system_face(face) != nullptr;
              it = fallbacks.emplace(face, std::move(f)).first;
            }
            ++it->second.characters;
            ++report.fallback_character_count;
            note_page(it->second.pages, it->second.page_count, fallback_last[face], page);
          }
        }
      }
    }
  }
  // The maps hand over their entries in order, missing characters by code point and fallback faces
  // by name.
  for (auto& [_, m] : missing) report.missing_glyphs.push_back(std::move(m));
  for (auto& [_, f] : fallbacks) report.fallback_faces.push_back(std::move(f));
}

void scan_document_colors(const core::Color& color, ColorScanState& state) {
  float sum = 0;
  // An RGB colour carries no ink amounts of its own, so it is not measured here.
  if (std::holds_alternative<core::Rgb>(color)) return;
  if (const auto* cmyk = std::get_if<core::DeviceCmyk>(&color)) {
    sum = cmyk->c + cmyk->m + cmyk->y + cmyk->k;
  } else {
    const auto& spot = std::get<core::Spot>(color);
    if (utf8::trim_white_space(spot.name).empty()) {
      // A separation needs a name for its plate, so a blank one fails the check at once. Its CMYK
      // fallback is still measured below.
      state.status = CheckStatus::Fail;
      state.details.push_back(text::kEmptyInk);
    } else {
      state.spot_inks.insert(spot.name);
    }
    const auto& f = spot.fallback_cmyk;
    sum = f[0] + f[1] + f[2] + f[3];
  }
  // Inks are fractions, so 0.9 + 0.8 + 0.8 + 0.7 = 3.2 means 320%. The half percent of slack
  // absorbs float rounding: with a limit of 300, a sum of 300.4 passes and 300.6 counts.
  if (sum * 100 > state.tac_percent + 0.5f) ++state.over_limit_count;
}

PreflightReport build_preflight_report(const core::DocumentRoot& document,
                                       std::span<const typeset::PageLayout> pages,
                                       const typeset::FontStore& store,
                                       const PdfDocumentConfig& config) {
  PreflightReport report;
  // Both scans must come before fonts_check, which takes its findings from the report and not from
  // the document.
  report.missing_fonts = analyze_glyph_coverage(store, document);
  scan_set_glyphs(pages, store, report);
  // The pushes follow the indexes that the check functions give to make_check, 0 to 5, so the
  // report lists them in the order of their definitions.
  report.checks.push_back(fonts_check(report, store));
  report.checks.push_back(color_check(document, pages, config.output_condition));
  report.checks.push_back(geometry_check(pages, config.bleed_pt));
  report.checks.push_back(images_check(pages, config, report.low_dpi_images_count));
  report.checks.push_back(columns_check(pages, report.balance_warnings_count));
  report.checks.push_back(pagination_check(pages));
  report.profile_name = std::string(condition_info(config.output_condition).identifier);
  report.pdfx_standard = config.pdfx4 ? "PDF/X-4" : "PDF/X-1a:2001";
  report.total_pages = pages.size();
  // One failed check is enough to fail the whole report, and one warning is enough to keep it from
  // passing.
  for (const PreflightCheck& check : report.checks)
    report.overall_status = worst(report.overall_status, check.status);
  return report;
}

}  // namespace vmr::pdf
