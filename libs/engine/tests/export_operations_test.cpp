/*
 * Tests the export layer from request options to finished files. The first tests check pure
 * conversions: JSON to options, options to export settings, and settings with manifest and package
 * to a PDF configuration. The later ones run PDF, HTML and preflight on a WorkspaceSession and
 * watch current_document and cached_pages, because which pages an export reuses, keeps or drops is
 * part of what it promises. Files go to a TempFolder and are read back as bytes.
 */
#include "vmr/engine/export_operations.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "package_fixture.hpp"
#include "vmr/engine/civil_time.hpp"
#include "vmr/engine/sample_document.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The arguments follow the field order of RenderPdfOptions, and one left out stays unset, which
// differs from false: an unset bleed gives 8.504, a false one 0.
RenderPdfOptions request(std::optional<std::string> format, std::optional<std::string> profile = {},
                         std::optional<bool> bleed = {}, std::optional<bool> crop = {},
                         std::optional<bool> registration = {}) {
  return {std::move(format), std::move(profile), bleed, crop, registration};
}

DocumentRequest text_request(std::string_view text) {
  DocumentRequest r;
  r.document_json = text;
  return r;
}

// The result has two layers: the outer one says whether the JSON was acceptable, the inner one
// whether options were given. JSON null passes with no options, a null field passes as an unset
// field, and an array of the wrong length is an error.
TEST(ExportOperations, PdfOptionsNullOrAbsentAreNone) {
  auto none = read_render_pdf_options(nullptr);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto no_bleed = read_render_pdf_options(nlohmann::json::parse(R"({"bleed":null})"));
  ASSERT_TRUE(no_bleed);
  ASSERT_TRUE(*no_bleed);
  EXPECT_FALSE((*no_bleed)->bleed);
  auto pair = read_render_pdf_options(nlohmann::json::parse("[null,null]"));
  ASSERT_FALSE(pair);
  EXPECT_EQ(pair.error().message,
            "invalid length 2, expected struct RenderPdfOptions with 5 elements");
}

TEST(ExportOperations, RequestOptionsBecomeExportOptions) {
  struct Case {
    const char* what;
    RenderPdfOptions request;
    PdfExportOptions expected;
  };
  using pdf::OutputCondition;
  // Expected values are bleed, output condition, PDF/X-4, crop marks and registration marks.
  // Format and profile are trimmed, and the format ignores case, but the spellings with a slash or
  // hyphen do not switch PDF/X-4 on. A blank profile falls back to Fogra39.
  const Case cases[] = {
      {"defaults", {}, {8.504f, OutputCondition::Fogra39, false, true, false}},
      {"PDFX4 in capitals with blanks",
       request(" PDFX4 "),
       {8.504f, OutputCondition::Fogra39, true, true, false}},
      {"slash", request("pdf/x4"), {8.504f, OutputCondition::Fogra39, false, true, false}},
      {"hyphen", request("pdf-x4"), {8.504f, OutputCondition::Fogra39, false, true, false}},
      {"blank profile", request({}, "  "), {8.504f, OutputCondition::Fogra39, false, true, false}},
      {"profile", request({}, " FOGRA51 "), {8.504f, OutputCondition::Fogra51, false, true, false}},
      {"switches",
       request({}, {}, false, false, true),
       {0.0f, OutputCondition::Fogra39, false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_export_options(c.request), c.expected) << c.what;

  // Preflight reads the format by the same rules, with tabs trimmed as well as blanks.
  EXPECT_EQ(preflight_options(true, " PdfX4\t").pdfx4, true);
  EXPECT_EQ(preflight_options(false, "pdfx1a").pdfx4, false);
  EXPECT_EQ(preflight_options(false, std::nullopt).bleed_pt, 0.0f);
  EXPECT_EQ(preflight_options(true, std::nullopt).bleed_pt, 8.504f);
}

// The package holds one image, one ornament and one font, so an image count of 1 proves that
// assets are sorted by kind and not copied wholesale.
TEST(ExportOperations, ConfigurationFromDocumentManifestPackageAndOptions) {
  core::DocumentRoot doc = *build_sample_document(1);
  doc.metadata.title = "ספר";
  doc.metadata.author = "A. Author";
  VmrManifest manifest = new_package_manifest();
  manifest.created_at = "2020-01-02T03:04:05Z";
  manifest.modified_at = "2021-01-02T03:04:05Z";
  PackageAssets package;
  package.assets["images/a.png"] = {1};
  package.assets["ornaments/o.svg"] = {2};
  package.assets["fonts/f.ttf"] = {3};

  // Zero bleed with crop marks on: the marks offset must still be 28.346, so it cannot depend on
  // bleed alone.
  PdfExportOptions crop_only{0.0f, pdf::OutputCondition::SwopV2, true, true, false};
  const pdf::PdfDocumentConfig c = pdf_export_config(doc, manifest, &package, crop_only);
  EXPECT_EQ(c.title, "ספר");
  EXPECT_EQ(c.author, "A. Author");
  EXPECT_EQ(c.creation_date, "2020-01-02T03:04:05Z");
  EXPECT_EQ(c.modification_date, "2021-01-02T03:04:05Z");
  EXPECT_EQ(c.image_assets.size(), 1u);
  EXPECT_TRUE(c.image_assets.contains("images/a.png"));
  EXPECT_TRUE(c.ornament_assets.contains("ornaments/o.svg"));
  EXPECT_EQ(c.bleed_pt, 0.0f);
  EXPECT_EQ(c.marks_offset_pt, 28.346f);
  EXPECT_TRUE(c.pdfx4 && c.crop_marks && !c.registration_marks);
  EXPECT_TRUE(c.page_numbers && c.compress_streams);
  EXPECT_EQ(c.output_condition, pdf::OutputCondition::SwopV2);

  const pdf::PdfDocumentConfig none = pdf_export_config(doc, manifest, nullptr, PdfExportOptions{});
  EXPECT_EQ(none.marks_offset_pt, 0.0f);
  EXPECT_TRUE(none.image_assets.empty());
}

TEST(ExportOperations, ManifestStampsThatAreNoDatesGiveWayToTheExportTime) {
  const core::DocumentRoot doc = *build_sample_document(1);
  // One stamp is no date at all; the other has the shape of one, but its zone offset of 25 hours
  // is out of range. Both must be rejected, while the valid modified_at beside them is kept.
  for (const char* stamp : {"yesterday", "2025-03-01T10:20:30+25:00"}) {
    VmrManifest manifest = new_package_manifest();
    manifest.created_at = stamp;
    manifest.modified_at = "2021-01-02T03:04:05Z";
    // The export reads the clock itself, so its time can only be bracketed by one reading before
    // and one after. The readings are compared as text.
    const std::string before = utc_now_civil();
    pdf::PdfDocumentConfig config = pdf_export_config(doc, manifest, nullptr, PdfExportOptions{});
    const std::string after = utc_now_civil();
    ASSERT_TRUE(config.creation_date) << stamp;
    EXPECT_TRUE(before <= *config.creation_date && *config.creation_date <= after)
        << stamp << " gave " << *config.creation_date;
    EXPECT_EQ(config.modification_date, "2021-01-02T03:04:05Z") << stamp;

    // Without stream compression the metadata can be searched for in the raw bytes.
    config.compress_streams = false;
    config.pdfx4 = true;
    const auto pdf = pdf::write_pdf_document({}, config, typeset::build_font_store());
    ASSERT_TRUE(pdf) << pdf.error().display();
    const std::string text(pdf->begin(), pdf->end());
    const std::string year = config.creation_date->substr(0, 4);
    EXPECT_NE(text.find("/CreationDate (D:" + year), std::string::npos) << stamp;
    EXPECT_NE(text.find("<xmp:CreateDate>" + *config.creation_date + "</xmp:CreateDate>"),
              std::string::npos)
        << stamp;
    // The rejected stamp must not reach the file by any other route.
    EXPECT_EQ(text.find(stamp), std::string::npos) << stamp;
  }
}

TEST(ExportOperations, PdfHtmlAndPreflightOfTheSession) {
  TempFolder dir;
  WorkspaceSession s = new_workspace_session();
  const PdfExportOptions x1a = pdf_export_options({});
  // With neither a request document nor a session document the export fails before it creates the
  // target.
  const auto none = render_pdf_to_file(s, {}, dir.path() / "none.pdf", x1a);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(), "Validation error: No active document in workspace session");
  EXPECT_FALSE(fs::exists(dir.path() / "none.pdf"));

  const std::string text = testing::sample_document_json(3);
  // Folder "a" does not exist yet, so the export has to create it. The value returned is the
  // number of bytes written.
  const auto written = render_pdf_to_file(s, text_request(text), dir.path() / "a" / "b.pdf", x1a);
  ASSERT_TRUE(written) << written.error().display();
  const std::string pdf = read_file(dir.path() / "a" / "b.pdf");
  EXPECT_EQ(pdf.size(), *written);
  EXPECT_TRUE(pdf.starts_with("%PDF-1.3"));
  // The session takes the document up; the export wrote its pages as they
  // were made and kept none.
  ASSERT_TRUE(s.current_document);
  EXPECT_FALSE(s.cached_pages);

  // No document in the request: the session's, typeset once and cached.
  const auto html = render_html_to_file(s, {}, dir.path() / "b.html");
  ASSERT_TRUE(html);
  // SharedPages compares by pointer, so the equalities below prove that these very pages were
  // reused, not that equal ones were made again.
  const SharedPages pages = s.cached_pages;
  ASSERT_TRUE(pages);
  const std::string page = read_file(dir.path() / "b.html");
  EXPECT_NE(page.find("vmr-page"), std::string::npos);
  EXPECT_NE(page.find("size: 210"), std::string::npos) << page.substr(0, 600);

  const auto report = run_session_preflight(s, {}, preflight_options(true, "pdfx4"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->pdfx_standard, "PDF/X-4");
  EXPECT_EQ(report->total_pages, pages->size());
  EXPECT_EQ(s.cached_pages, pages);

  const auto current = typeset_current_document(s);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->pages, pages);
  // With pages cached for the session's document, a PDF export leaves the cache in place, unlike
  // the first export above, which had none to use.
  const auto x4 =
      render_pdf_to_file(s, {}, dir.path() / "x4.pdf", pdf_export_options(request("pdfx4")));
  ASSERT_TRUE(x4) << x4.error().display();
  const std::string x4_pdf = read_file(dir.path() / "x4.pdf");
  EXPECT_EQ(x4_pdf.size(), *x4);
  EXPECT_TRUE(x4_pdf.starts_with("%PDF-1.6"));
  EXPECT_EQ(s.cached_pages, pages);
}

// The page count a PDF's page tree gives.
std::string page_count(const std::string& pdf) {
  // Skips the 7 characters of the key and takes the digits after it. For "/Count 12" at position
  // 100, the first non-digit is at 109, and 109 - 100 - 7 gives a length of 2.
  const std::size_t at = pdf.find("/Count ");
  if (at == std::string::npos) return "none";
  return pdf.substr(at + 7, pdf.find_first_not_of("0123456789", at + 7) - at - 7);
}

// An export of the document the session's pages are of writes those pages;
// one of any other document typesets it as it writes and keeps no pages,
// dropping the session's pages of the document it replaces.
TEST(ExportOperations, PdfOfTheSessionsPagesOrStreamedWhenTheyAreNotCurrent) {
  TempFolder dir;
  WorkspaceSession s = new_workspace_session();
  const PdfExportOptions x1a = pdf_export_options({});
  const std::string text = testing::sample_document_json(40);
  ASSERT_TRUE(render_html_to_file(s, text_request(text), dir.path() / "a.html"));
  const SharedPages pages = s.cached_pages;
  ASSERT_TRUE(pages);
  // With a single page, the shortened document further down could not come out with fewer.
  ASSERT_GE(pages->size(), 2u);

  // The same text read again: an equal document, the same pages.
  ASSERT_TRUE(render_pdf_to_file(s, text_request(text), dir.path() / "same.pdf", x1a));
  // The text was parsed into a new object, so the pages are kept because the contents match, not
  // because the object is the same.
  EXPECT_EQ(s.cached_pages, pages);
  EXPECT_EQ(page_count(read_file(dir.path() / "same.pdf")), std::to_string(pages->size()));

  // The same document, edited: the session's pages are not its pages.
  core::DocumentRoot edited = *s.current_document;
  // The copy keeps the document's id and loses the second half of its first flow. A check of the
  // id alone would take the old pages for current.
  auto& paragraphs = edited.sections.front().flows.front().paragraphs;
  paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(paragraphs.size() / 2),
                   paragraphs.end());
  std::string edited_text;
  ASSERT_TRUE(core::write_document_json(edited_text, edited));
  ASSERT_TRUE(render_pdf_to_file(s, text_request(edited_text), dir.path() / "edited.pdf", x1a));
  // The old pages have to go: typeset_current_document matches cached pages by document id, so it
  // would return them for the edited text.
  EXPECT_FALSE(s.cached_pages);
  ASSERT_TRUE(s.current_document);
  EXPECT_TRUE(*s.current_document == edited);
  // An independent count from a fresh engine, which has no cached layout from this session.
  const std::size_t edited_pages =
      typeset::typeset_document(*typeset::new_typeset_engine(typeset::read_page_setup(edited)),
                                edited)
          .size();
  EXPECT_LT(edited_pages, pages->size());
  EXPECT_EQ(page_count(read_file(dir.path() / "edited.pdf")), std::to_string(edited_pages));
  // The session's document without pages: the next run typesets it.
  const auto current = typeset_current_document(s);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->pages->size(), edited_pages);
}

// release_after_read names the string that holds the request's text, to be freed once it has been
// parsed. The output must equal that of a request which keeps its text.
TEST(ExportOperations, AReleasingRequestsTextIsEmptiedOnceReadAndExportsTheSame) {
  TempFolder dir;
  const std::string text = testing::sample_document_json(3);
  WorkspaceSession held = new_workspace_session();
  ASSERT_TRUE(render_html_to_file(held, text_request(text), dir.path() / "held.html"));

  const struct {
    const char* name;
    // The second text fails to parse, since its id is a number. The string must be released in
    // that case too.
    std::string text;
    bool reads;
  } cases[] = {{"a document", text, true}, {"no document", "{\"id\": 5}", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, because the export empties it while c.text is still needed.
    std::string owned = c.text;
    DocumentRequest r = text_request(owned);
    r.release_after_read = &owned;
    WorkspaceSession s = new_workspace_session();
    const auto written = render_html_to_file(s, r, dir.path() / "released.html");
    EXPECT_TRUE(owned.empty());
    // Clearing a string normally keeps its buffer; a capacity back at that of a new string shows
    // that the memory was given up.
    EXPECT_EQ(owned.capacity(), std::string().capacity());
    ASSERT_EQ(written.has_value(), c.reads);
    if (c.reads) {
      EXPECT_EQ(read_file(dir.path() / "released.html"), read_file(dir.path() / "held.html"));
    }
  }
}

TEST(ExportOperations, ReadOnlyFolderLeavesTheTargetAndNoTemporaryFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop root";
  TempFolder dir;
  const fs::path folder = dir.path() / "ro";
  fs::create_directories(folder);
  const fs::path target = folder / "book.pdf";
  std::ofstream(target) << "old";
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  WorkspaceSession s = new_workspace_session();
  const std::string text = testing::sample_document_json(1);
  const auto pdf = render_pdf_to_file(s, text_request(text), target, pdf_export_options({}));
  // This request names no document, so it relies on the failed PDF export having already taken its
  // document into the session. Otherwise the error would be about a missing document, not
  // permissions.
  const auto html = render_html_to_file(s, {}, target);
  // Restored before the assertions, because a failing ASSERT returns at once and would leave a
  // folder that cannot be cleaned up.
  fs::permissions(folder, fs::perms::owner_all);
  for (const auto& r : {pdf, html}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "I/O error: Permission denied (os error 13)");
  }
  EXPECT_EQ(read_file(target), "old");
  // The one entry is the old target, so neither export left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vmr::engine
