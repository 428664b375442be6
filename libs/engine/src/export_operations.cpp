#include "vmr/engine/export_operations.hpp"

#include "vmr/base/white_space.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/engine/session_font_store.hpp"
#include "vmr/typeset/pages/paginated_html.hpp"

namespace vmr::engine {
namespace {

constexpr float kBleedPt = 8.504f;         // 3 mm
constexpr float kMarksOffsetPt = 28.346f;  // 10 mm
constexpr std::size_t kPdfSampleParagraphs = 30;
constexpr std::size_t kHtmlSampleParagraphs = 20;
constexpr std::size_t kPreflightSampleParagraphs = 1;

bool names_pdfx4(std::optional<std::string_view> text) {
  if (!text) return false;
  const std::string_view t = utf8::trim_white_space(*text);
  if (t.size() != 5) return false;
  std::string lower(t);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "pdfx4";
}

pdf::AssetMap asset_map(const std::vector<AssetRef>& assets) {
  pdf::AssetMap out;
  for (const auto& [key, bytes] : assets) out.emplace(key, std::vector(bytes.begin(), bytes.end()));
  return out;
}

// Step one of every export: the request's document loaded and typeset (the
// outcome is dropped; the session state it leaves is the point), or only
// the fonts and assets refreshed when the request names no document.
EngineResult<void> bring_up_to_date(WorkspaceSession& session, const DocumentRequest& request,
                                    std::size_t sample_paragraphs) {
  if (request.document_json || request.input_path) {
    auto document = load_document_source(session, request.document_json, request.input_path,
                                         request.fonts_dir, request.assets_from, sample_paragraphs);
    if (!document) return std::unexpected(document.error());
    auto typeset = typeset_loaded_document(session, std::move(*document), false);
    if (!typeset) return std::unexpected(typeset.error());
  } else if (request.fonts_dir || request.assets_from) {
    refresh_font_context(session, request.fonts_dir, request.assets_from, std::nullopt);
  }
  return {};
}

const PackageAssets* package_of(const WorkspaceSession& session) {
  return session.package ? &*session.package : nullptr;
}

EngineResult<std::size_t> write_output(const std::filesystem::path& output,
                                       std::string_view bytes) {
  if (auto written = write_file_atomically(output, bytes); !written)
    return std::unexpected(written.error());
  return bytes.size();
}

}  // namespace

PdfExportOptions pdf_export_options(const json::RenderPdfOptions& request) {
  PdfExportOptions options;
  options.bleed_pt = request.bleed.value_or(true) ? kBleedPt : 0.0f;
  if (request.color_profile && !utf8::trim_white_space(*request.color_profile).empty())
    options.output_condition = pdf::parse_output_condition(*request.color_profile);
  options.pdfx4 = names_pdfx4(request.format);
  options.crop_marks = request.crop_marks.value_or(true);
  options.registration_marks = request.registration_marks.value_or(false);
  return options;
}

PreflightOptions preflight_options(bool bleed, std::optional<std::string_view> standard) {
  return PreflightOptions{bleed ? kBleedPt : 0.0f, names_pdfx4(standard)};
}

pdf::PdfDocumentConfig pdf_export_config(const core::DocumentRoot& document,
                                         const VmrManifest& manifest, const PackageAssets* package,
                                         const PdfExportOptions& options) {
  pdf::PdfDocumentConfig config;
  config.title = document.metadata.title;
  config.author = document.metadata.author;
  config.fallback_font.reset();
  config.creation_date = manifest.created_at;
  config.modification_date = manifest.modified_at;
  if (package) {
    config.image_assets = asset_map(select_image_assets(*package));
    config.ornament_assets = asset_map(select_ornament_assets(*package));
  }
  config.bleed_pt = options.bleed_pt;
  config.marks_offset_pt =
      options.crop_marks || options.registration_marks ? kMarksOffsetPt : options.bleed_pt;
  config.pdfx4 = options.pdfx4;
  config.crop_marks = options.crop_marks;
  config.registration_marks = options.registration_marks;
  config.page_numbers = true;
  config.compress_streams = true;
  config.output_condition = options.output_condition;
  return config;
}

EngineResult<std::vector<std::uint8_t>> render_pdf_driver(
    const core::DocumentRoot& document, const VmrManifest& manifest,
    std::span<const typeset::PageLayout> pages, const typeset::FontStore& fonts,
    const PackageAssets* package, const PdfExportOptions& options) {
  auto bytes = pdf::write_pdf_document(
      pages, pdf_export_config(document, manifest, package, options), fonts);
  if (!bytes) return fail(EngineErrorKind::kPdfGeneration, bytes.error().display());
  return std::move(*bytes);
}

EngineResult<std::vector<std::uint8_t>> render_session_pdf(WorkspaceSession& session,
                                                           const PdfExportOptions& options) {
  auto document = typeset_current_document(session);
  if (!document) return std::unexpected(document.error());
  const SharedPages pages = session.cached_pages;
  return render_pdf_driver(**document, session.manifest, *pages, session.engine->font_store,
                           package_of(session), options);
}

EngineResult<std::string> render_session_html(WorkspaceSession& session) {
  auto document = typeset_current_document(session);
  if (!document) return std::unexpected(document.error());
  const SharedPages pages = session.cached_pages;
  float width_mm = 210;
  float height_mm = 297;
  if (!pages->empty()) {
    width_mm = pages->front().dimensions.width * 25.4f / 72.0f;
    height_mm = pages->front().dimensions.height * 25.4f / 72.0f;
  }
  return typeset::render_paginated_html(*pages, width_mm, height_mm);
}

EngineResult<std::size_t> render_pdf_to_file(WorkspaceSession& session,
                                             const DocumentRequest& request,
                                             const std::filesystem::path& output,
                                             const PdfExportOptions& options) {
  if (auto ready = bring_up_to_date(session, request, kPdfSampleParagraphs); !ready)
    return std::unexpected(ready.error());
  auto pdf = render_session_pdf(session, options);
  if (!pdf) return std::unexpected(pdf.error());
  return write_output(output, {reinterpret_cast<const char*>(pdf->data()), pdf->size()});
}

EngineResult<std::size_t> render_html_to_file(WorkspaceSession& session,
                                              const DocumentRequest& request,
                                              const std::filesystem::path& output) {
  if (auto ready = bring_up_to_date(session, request, kHtmlSampleParagraphs); !ready)
    return std::unexpected(ready.error());
  auto html = render_session_html(session);
  if (!html) return std::unexpected(html.error());
  return write_output(output, *html);
}

EngineResult<pdf::PreflightReport> run_session_preflight(WorkspaceSession& session,
                                                         const DocumentRequest& request,
                                                         const PreflightOptions& options) {
  if (auto ready = bring_up_to_date(session, request, kPreflightSampleParagraphs); !ready)
    return std::unexpected(ready.error());
  auto document = typeset_current_document(session);
  if (!document) return std::unexpected(document.error());
  const SharedPages pages = session.cached_pages;
  return preflight_driver(**document, *pages, session.engine->font_store, package_of(session),
                          options);
}

}  // namespace vmr::engine
