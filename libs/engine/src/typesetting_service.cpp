// The session's two typesetting operations and the preflight driver: the
// paragraph layout cache survives between runs of the same document id with
// an equal page setup, which is what makes a retypeset after an edit fast.
#include "vmr/engine/workspace_session.hpp"

#include <tbb/task_arena.h>

#include <utility>

#include "vmr/engine/session_font_store.hpp"
#include "vmr/typeset/records/page_setup.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::engine {
namespace {

SharedPages typeset_pages(const typeset::TypesetEngine& engine,
                          const core::DocumentRoot& document) {
  return std::make_shared<const std::vector<typeset::PageLayout>>(
      typeset::typeset_document(engine, document));
}

// What a run leaves of the previous one (its pages, its document) is a
// book's worth of records to free: a pool thread does it, off the answer's
// path.
void release_on_pool(std::optional<typeset::TypesetMemo> memo, SharedDocument document) {
  struct Held {
    std::optional<typeset::TypesetMemo> memo;
    SharedDocument document;
  };
  auto held = std::make_shared<Held>(Held{std::move(memo), std::move(document)});
  tbb::this_task_arena::enqueue([held] { *held = Held{}; });
}

}  // namespace

pdf::PreflightReport preflight_driver(const core::DocumentRoot& document,
                                      std::span<const typeset::PageLayout> pages,
                                      const typeset::FontStore& fonts, const PackageAssets* package,
                                      const PreflightOptions& options) {
  pdf::PdfDocumentConfig config = pdf::default_pdf_document_config();
  config.bleed_pt = options.bleed_pt;
  config.pdfx4 = options.pdfx4;
  if (package)
    for (const auto& [key, bytes] : select_image_assets(*package))
      config.image_assets.emplace(key, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return pdf::build_preflight_report(document, pages, fonts, config);
}

EngineResult<TypesetOutcome> typeset_loaded_document(WorkspaceSession& session,
                                                     SharedDocument document, bool with_preflight) {
  typeset::TypesetEngine& engine = *session.engine;
  if (session.cached_document_id != document->id) typeset::clear_layout_cache(engine);
  typeset::PageSetup setup = typeset::read_page_setup(*document);
  if (!(setup == engine.page_setup())) typeset::set_page_setup(engine, std::move(setup));

  // The last run's pages go to this one, which takes them over when nothing
  // else holds them (an answer still being written keeps its own).
  session.cached_pages.reset();
  std::optional<typeset::TypesetMemo> previous = std::move(session.layout_memo);
  session.layout_memo.reset();
  typeset::TypesetMemo memo =
      typeset::typeset_document_again(engine, document, previous ? &*previous : nullptr);
  SharedPages pages = memo.pages;
  std::shared_ptr<typeset::KeptPageDigests> digests = memo.page_digests;
  VmrManifest manifest = manifest_for_document(*document);
  std::optional<pdf::PreflightReport> report;
  if (with_preflight)
    report = preflight_driver(*document, *pages, engine.font_store(),
                              session.package ? &*session.package : nullptr, PreflightOptions{});

  session.cached_document_id = document->id;
  SharedDocument replaced = std::exchange(session.current_document, std::move(document));
  session.manifest = std::move(manifest);
  session.cached_pages = pages;
  session.layout_memo = std::move(memo);
  release_on_pool(std::move(previous), std::move(replaced));
  return TypesetOutcome{std::move(pages), std::move(report), std::move(digests)};
}

EngineResult<TypesetDocument> typeset_current_document(WorkspaceSession& session) {
  if (!session.current_document)
    return fail(EngineErrorKind::kValidation, std::string(kNoActiveDocument));
  SharedDocument document = session.current_document;
  if (session.cached_pages && !session.cached_pages->empty() &&
      session.cached_document_id == document->id)
    return TypesetDocument{std::move(document), session.cached_pages};

  typeset::set_page_setup(*session.engine, typeset::read_page_setup(*document));
  session.cached_pages = typeset_pages(*session.engine, *document);
  session.cached_document_id = document->id;
  return TypesetDocument{std::move(document), session.cached_pages};
}

}  // namespace vmr::engine
