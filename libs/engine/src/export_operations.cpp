#include "vmr/engine/export_operations.hpp"

#include <expected>
#include <iterator>

#include "vmr/base/white_space.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/engine/civil_time.hpp"
#include "vmr/engine/session_font_store.hpp"
#include "vmr/pdf/pdf_date.hpp"
#include "vmr/typeset/pages/paginated_html.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::engine {
namespace {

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

// Step one of every export: the request's document loaded and typeset, or,
// when the request names no document, the fonts and assets refreshed and the
// session's current document with its pages. The export writes these pages.
EngineResult<TypesetDocument> bring_up_to_date(WorkspaceSession& session,
                                               const DocumentRequest& request,
                                               std::size_t sample_paragraphs) {
  if (request.document_json || request.input_path) {
    auto document = load_document_source(session, request.document_json, request.input_path,
                                         request.fonts_dir, request.assets_from, sample_paragraphs);
    if (request.release_after_read) std::string().swap(*request.release_after_read);
    if (!document) return std::unexpected(document.error());
    SharedDocument loaded = *document;
    auto typeset = typeset_loaded_document(session, std::move(*document), false);
    if (!typeset) return std::unexpected(typeset.error());
    return TypesetDocument{std::move(loaded), std::move(typeset->pages)};
  }
  if (request.fonts_dir || request.assets_from)
    refresh_font_context(session, request.fonts_dir, request.assets_from, std::nullopt);
  return typeset_current_document(session);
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

PdfExportOptions pdf_export_options(const RenderPdfOptions& request) {
  PdfExportOptions options;
  options.bleed_pt = request.bleed.value_or(true) ? pdf::kDefaultBleedPt : 0.0f;
  if (request.color_profile && !utf8::trim_white_space(*request.color_profile).empty())
    options.output_condition = pdf::parse_output_condition(*request.color_profile);
  options.pdfx4 = names_pdfx4(request.format);
  options.crop_marks = request.crop_marks.value_or(true);
  options.registration_marks = request.registration_marks.value_or(false);
  return options;
}

PreflightOptions preflight_options(bool bleed, std::optional<std::string_view> standard) {
  return PreflightOptions{bleed ? pdf::kDefaultBleedPt : 0.0f, names_pdfx4(standard)};
}

pdf::PdfDocumentConfig pdf_export_config(const core::DocumentRoot& document,
                                         const VmrManifest& manifest, const PackageAssets* package,
                                         const PdfExportOptions& options) {
  pdf::PdfDocumentConfig config;
  config.title = document.metadata.title;
  config.author = document.metadata.author;
  config.fallback_font.reset();
  // A manifest comes from outside: a stamp that is no date gives way to the
  // export's own time, so that Info and XMP both carry a real date.
  std::optional<std::string> now;
  const auto date = [&now](const std::string& stamp) {
    if (pdf::reads_as_date(stamp)) return stamp;
    if (!now) now = utc_now_civil();
    return *now;
  };
  config.creation_date = date(manifest.created_at);
  config.modification_date = date(manifest.modified_at);
  if (package) {
    config.image_assets = asset_map(select_image_assets(*package));
    config.ornament_assets = asset_map(select_ornament_assets(*package));
  }
  config.bleed_pt = options.bleed_pt;
  config.marks_offset_pt =
      options.crop_marks || options.registration_marks ? pdf::kMarksOffsetPt : options.bleed_pt;
  config.pdfx4 = options.pdfx4;
  config.crop_marks = options.crop_marks;
  config.registration_marks = options.registration_marks;
  config.page_numbers = true;
  config.compress_streams = true;
  config.output_condition = options.output_condition;
  return config;
}

namespace {

// The session's pages when they are the document's as the session's engine
// sets it now: the session's own document with its pages, or an equal one
// whose last run on the same fonts and page setup made them.
SharedPages current_pages(const WorkspaceSession& session, const SharedDocument& document) {
  const SharedPages& pages = session.cached_pages;
  if (!pages || pages->empty() || session.cached_document_id != document->id) return nullptr;
  if (session.current_document == document) return pages;
  const std::optional<typeset::TypesetMemo>& memo = session.layout_memo;
  if (!memo || memo->pages != pages || !memo->document ||
      memo->generation != session.engine->generation() ||
      !(typeset::read_page_setup(*document) == session.engine->page_setup()) ||
      !(*memo->document == *document))
    return nullptr;
  return pages;
}

// The document's pages typeset and handed to the writer as they are made,
// none kept: on an engine of the document's page setup and the session's
// fonts that keeps no layouts, so that what the export holds does not grow
// with the book. A write that fails stops the typesetting.
std::expected<void, pdf::PdfWriteError> stream_pages(const WorkspaceSession& session,
                                                     const core::DocumentRoot& document,
                                                     pdf::PdfStreamWriter& writer) {
  typeset::TypesetEngine engine(typeset::read_page_setup(document), session.engine->font_store());
  engine.set_keeps_layouts(false);
  std::optional<pdf::PdfWriteError> failure;
  struct WriteFailed {};
  // The writer builds a batch's pages side by side: a window's few pages
  // would leave most cores idle (the bytes do not depend on the batches).
  constexpr std::size_t kWriterBatch = 32;
  std::vector<typeset::PageLayout> gathered;
  const auto hand_over = [&] {
    if (gathered.empty()) return;
    auto added = writer.add_pages(std::move(gathered));
    gathered.clear();
    if (!added) {
      failure = added.error();
      throw WriteFailed{};
    }
  };
  try {
    typeset::typeset_document_streamed(
        engine, document, [&](std::vector<typeset::PageLayout>&& pages) {
          if (gathered.empty()) {
            gathered = std::move(pages);
          } else {
            std::move(pages.begin(), pages.end(), std::back_inserter(gathered));
          }
          if (gathered.size() >= kWriterBatch) hand_over();
        });
    hand_over();
  } catch (const WriteFailed&) {
  }
  // The threads' memos stay: the screen's next run reads them again.
  if (failure) return std::unexpected(*failure);
  return {};
}

}  // namespace

EngineResult<std::size_t> render_pdf_to_file(WorkspaceSession& session,
                                             const DocumentRequest& request,
                                             const std::filesystem::path& output,
                                             const PdfExportOptions& options) {
  SharedDocument document;
  if (request.document_json || request.input_path) {
    auto loaded =
        load_document_source(session, request.document_json, request.input_path, request.fonts_dir,
                             request.assets_from, kPdfSampleParagraphs);
    if (request.release_after_read) std::string().swap(*request.release_after_read);
    if (!loaded) return std::unexpected(loaded.error());
    document = std::move(*loaded);
    // The session takes the document up, as a typeset run would: pages it
    // holds that are not this document's are dropped, and the run memo
    // stays for the next run to start from.
    if (!current_pages(session, document)) session.cached_pages.reset();
    session.cached_document_id = document->id;
    session.manifest = manifest_for_document(*document);
    session.current_document = document;
  } else {
    if (request.fonts_dir || request.assets_from)
      refresh_font_context(session, request.fonts_dir, request.assets_from, std::nullopt);
    if (!session.current_document)
      return fail(EngineErrorKind::kValidation, std::string(kNoActiveDocument));
    document = session.current_document;
  }
  const SharedPages pages = current_pages(session, document);
  auto file = AtomicFileWriter::open(output);
  if (!file) return std::unexpected(file.error());
  PdfFileOutput out(*file);
  const pdf::PdfDocumentConfig config =
      pdf_export_config(*document, session.manifest, package_of(session), options);
  auto writer = pdf::PdfStreamWriter::open(config, session.engine->font_store(), out);
  if (!writer) return fail(EngineErrorKind::kPdfGeneration, writer.error().display());
  if (pages) {
    if (auto added = writer->add_pages(*pages); !added)
      return fail(EngineErrorKind::kPdfGeneration, added.error().display());
  } else if (auto streamed = stream_pages(session, *document, *writer); !streamed) {
    return fail(EngineErrorKind::kPdfGeneration, streamed.error().display());
  }
  const auto size = writer->finish();
  if (!size) return fail(EngineErrorKind::kPdfGeneration, size.error().display());
  if (auto committed = file->commit(); !committed) return std::unexpected(committed.error());
  return static_cast<std::size_t>(*size);
}

EngineResult<std::size_t> render_html_to_file(WorkspaceSession& session,
                                              const DocumentRequest& request,
                                              const std::filesystem::path& output) {
  auto typeset = bring_up_to_date(session, request, kHtmlSampleParagraphs);
  if (!typeset) return std::unexpected(typeset.error());
  return write_output(output, typeset::render_paginated_html(*typeset->pages));
}

EngineResult<pdf::PreflightReport> run_session_preflight(WorkspaceSession& session,
                                                         const DocumentRequest& request,
                                                         const PreflightOptions& options) {
  auto typeset = bring_up_to_date(session, request, kPreflightSampleParagraphs);
  if (!typeset) return std::unexpected(typeset.error());
  return preflight_driver(*typeset->document, *typeset->pages, session.engine->font_store(),
                          package_of(session), options);
}

}  // namespace vmr::engine
