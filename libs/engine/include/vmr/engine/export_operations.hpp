#pragma once
// The render PDF, render HTML and preflight operations of the session: each
// takes the request's document up as the session's when one is given, takes
// its pages (the cached ones or fresh; the PDF export typesets a document
// whose pages the session does not hold as it writes them, and keeps none),
// and writes the file atomically or builds the report from them; and the
// rule by which an export request's options become the PDF writer's
// configuration.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/engine/atomic_write.hpp"
#include "vmr/engine/engine_error.hpp"
#include "vmr/engine/render_options.hpp"
#include "vmr/engine/workspace_session.hpp"
#include "vmr/pdf/document_writer.hpp"
#include "vmr/pdf/output_condition.hpp"

namespace vmr::engine {

struct PdfExportOptions {
  float bleed_pt = 0;  // 8.504 (3 mm) with bleed, else 0
  pdf::OutputCondition output_condition = pdf::OutputCondition::Fogra39;
  bool pdfx4 = false;
  bool crop_marks = false;
  bool registration_marks = false;
  friend bool operator==(const PdfExportOptions&, const PdfExportOptions&) = default;
};

// PDF/X-4 only for "pdfx4" (blanks around and ASCII case ignored); the
// colour profile's condition unless it is blank (FOGRA39). Bleed and crop
// marks are on unless the request turns them off, registration marks off
// unless it turns them on.
PdfExportOptions pdf_export_options(const RenderPdfOptions& request);

// Where the document comes from and where its fonts and assets are.
struct DocumentRequest {
  std::optional<std::string_view> document_json;
  std::optional<std::filesystem::path> input_path;
  std::optional<std::filesystem::path> fonts_dir;
  std::optional<std::filesystem::path> assets_from;
  // The string behind document_json, when the export may empty it as soon
  // as the document is read: a book's text is tens of megabytes that
  // nothing reads again while it is typeset and written.
  std::string* release_after_read = nullptr;
};

// Every field of the writer's configuration from the document's metadata,
// the session manifest's dates, the package's images and ornaments and the
// options.
pdf::PdfDocumentConfig pdf_export_config(const core::DocumentRoot& document,
                                         const VmrManifest& manifest, const PackageAssets* package,
                                         const PdfExportOptions& options);

// A PDF's bytes into a file being made.
class PdfFileOutput final : public pdf::PdfOutput {
 public:
  explicit PdfFileOutput(AtomicFileWriter& file) : file_(file) {}
  void write(std::string_view bytes) override { file_.write(bytes); }

 private:
  AtomicFileWriter& file_;
};

// The number of bytes written. The session's pages are written when they
// are the document's (an equal document's, on the same fonts and page
// setup); else the pages go to the writer as they are typeset, and the
// session holds no pages until its next run. The file is written as the
// writer makes it, under a temporary name beside the target, which it
// replaces in one rename once complete; a failure leaves the target as it
// was.
EngineResult<std::size_t> render_pdf_to_file(WorkspaceSession& session,
                                             const DocumentRequest& request,
                                             const std::filesystem::path& output,
                                             const PdfExportOptions& options);
EngineResult<std::size_t> render_html_to_file(WorkspaceSession& session,
                                              const DocumentRequest& request,
                                              const std::filesystem::path& output);

EngineResult<pdf::PreflightReport> run_session_preflight(WorkspaceSession& session,
                                                         const DocumentRequest& request,
                                                         const PreflightOptions& options);

// The preflight command's options: bleed 8.504 pt when asked for, PDF/X-4
// when the standard text is "pdfx4" (blanks around and ASCII case ignored).
PreflightOptions preflight_options(bool bleed, std::optional<std::string_view> standard);

}  // namespace vmr::engine
