/*
 * Maps the preflight report and its nested records to JSON by pairing each struct member with the
 * key it is stored under. Every descriptor is a function-local static built on first call and
 * returned by reference, so callers share one instance per type. Conversion enters through the
 * function at the end, which hands a whole report to json::write_tree and returns either the JSON
 * value or a fault.
 */
#include "vmr/pdf/preflight_json.hpp"

#include "vmr/json/tree_writer.hpp"

namespace vmr::pdf {

using json::defaulted;
using json::required;

const json::RecordDescriptor<PreflightCheck>& preflight_check_descriptor() {
  using R = PreflightCheck;
  // The static is initialised once, even if several threads make the first call together, and
  // later calls return the same object. Keys are string literals independent of the member names,
  // so renaming a member leaves the JSON unchanged, while editing a literal changes the format for
  // its consumers.
  static const json::RecordDescriptor<R> d("struct PreflightCheck",
                                           {
                                               required<&R::id>("id"),
                                               required<&R::category>("category"),
                                               required<&R::title>("title"),
                                               required<&R::status>("status"),
                                               required<&R::summary>("summary"),
                                               defaulted<&R::details>("details").omit_when_empty(),
                                           });
  return d;
}

const json::RecordDescriptor<FontCoverageIssue>& font_coverage_issue_descriptor() {
  using R = FontCoverageIssue;
  // The three coverage entries are required, unlike the optional entries in other descriptors, so
  // a record states each result explicitly instead of leaving it to be inferred from an absent
  // key.
  static const json::RecordDescriptor<R> d(
      "struct FontCoverageIssue",
      {
          required<&R::family_name>("family_name"),
          required<&R::missing_family>("missing_family"),
          required<&R::missing_hebrew_coverage>("missing_hebrew_coverage"),
          required<&R::missing_niqqud_coverage>("missing_niqqud_coverage"),
          required<&R::missing_taamim_coverage>("missing_taamim_coverage"),
          required<&R::affected_paragraphs>("affected_paragraphs"),
      });
  return d;
}

const json::RecordDescriptor<MissingGlyph>& missing_glyph_descriptor() {
  using R = MissingGlyph;
  // pages and page_count are mapped independently. Nothing here derives one from the other, so the
  // code that fills the struct has to set both.
  static const json::RecordDescriptor<R> d("struct MissingGlyph",
                                           {
                                               required<&R::character>("character"),
                                               required<&R::count>("count"),
                                               required<&R::pages>("pages"),
                                               required<&R::page_count>("page_count"),
                                           });
  return d;
}

const json::RecordDescriptor<FallbackFace>& fallback_face_descriptor() {
  using R = FallbackFace;
  // system is left out when it holds its default, so a missing key stands for that default and not
  // for an unknown state.
  static const json::RecordDescriptor<R> d("struct FallbackFace",
                                           {
                                               required<&R::face>("face"),
                                               required<&R::characters>("characters"),
                                               required<&R::pages>("pages"),
                                               required<&R::page_count>("page_count"),
                                               defaulted<&R::system>("system").omit_when_default(),
                                           });
  return d;
}

const json::RecordDescriptor<PreflightReport>& preflight_report_descriptor() {
  using R = PreflightReport;
  // Findings that may be absent are defaulted: empty lists and default-valued counts drop out of
  // the output. The low-DPI and balance counts are required, so they are present even when there
  // is nothing to report.
  static const json::RecordDescriptor<R> d(
      "struct PreflightReport", {
                                    required<&R::overall_status>("overall_status"),
                                    required<&R::profile_name>("profile_name"),
                                    required<&R::pdfx_standard>("pdfx_standard"),
                                    required<&R::total_pages>("total_pages"),
                                    required<&R::checks>("checks"),
                                    defaulted<&R::missing_fonts>("missing_fonts").omit_when_empty(),
                                    required<&R::low_dpi_images_count>("low_dpi_images_count"),
                                    required<&R::balance_warnings_count>("balance_warnings_count"),
                                    defaulted<&R::missing_glyphs>("missing_glyphs").omit_when_empty(),
                                    defaulted<&R::fallback_faces>("fallback_faces").omit_when_empty(),
                                    defaulted<&R::missing_glyph_count>("missing_glyph_count").omit_when_default(),
                                    defaulted<&R::fallback_character_count>("fallback_character_count").omit_when_default(),
                                });
  return d;
}

// Failure is returned in the expected, so callers must test the result before using the value.
std::expected<nlohmann::json, json::WriteFault> preflight_report_to_value(
    const PreflightReport& report) {
  return json::write_tree<PreflightReportReader>(report);
}

}  // namespace vmr::pdf
