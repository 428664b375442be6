// The preflight report as the value the typeset and preflight answers carry.
#include "vmr/pdf/preflight_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vmr/json/tree_writer.hpp"

namespace {

using namespace vmr::pdf;

// A failed conversion is recorded but does not stop the test. The empty string returned then fails
// the caller's comparison as well, and the missing value is never dereferenced.
std::string report_text(const PreflightReport& report) {
  auto value = preflight_report_to_value(report);
  EXPECT_TRUE(value);
  return value ? vmr::json::compact_text(*value) : std::string();
}

// Both reports are compared as whole text, so a key that moved, appeared or vanished fails the
// test. Leaving out applies to details and missing_fonts; an empty checks list is still written as
// [].
TEST(PreflightJson, KeysSortedAndEmptyListsLeftOut) {
  PreflightReport report;
  report.overall_status = CheckStatus::Warning;
  report.profile_name = "FOGRA39";
  report.pdfx_standard = "PDF/X-4";
  report.total_pages = 12;
  report.low_dpi_images_count = 1;
  report.checks = {
      PreflightCheck{"fonts", "Fonts", "Font", CheckStatus::Pass, "ok", {}},
      PreflightCheck{"images", "Images", "DPI", CheckStatus::Fail, "low", {"a.png: 96 dpi"}}};
  EXPECT_EQ(
      report_text(report),
      R"({"balance_warnings_count":0,"checks":[)"
      R"({"category":"Fonts","id":"fonts","status":"Pass","summary":"ok","title":"Font"},)"
      R"({"category":"Images","details":["a.png: 96 dpi"],"id":"images","status":"Fail",)"
      R"("summary":"low","title":"DPI"}],"low_dpi_images_count":1,"overall_status":"Warning",)"
      R"("pdfx_standard":"PDF/X-4","profile_name":"FOGRA39","total_pages":12})");

  // With nothing assigned, zero counts, empty strings and the Pass status still have to appear in
  // the text.
  PreflightReport empty;
  // The four flags stand for family, Hebrew letters, niqqud and taamim in that order, followed by
  // the paragraph count.
  empty.missing_fonts = {FontCoverageIssue{"Hadasim", true, false, true, false, 3}};
  EXPECT_EQ(
      report_text(empty),
      R"({"balance_warnings_count":0,"checks":[],"low_dpi_images_count":0,"missing_fonts":[)"
      R"({"affected_paragraphs":3,"family_name":"Hadasim","missing_family":true,)"
      R"("missing_hebrew_coverage":false,"missing_niqqud_coverage":true,"missing_taamim_coverage":false}],)"
      R"("overall_status":"Pass","pdfx_standard":"","profile_name":"","total_pages":0})");
}

}  // namespace
