/*
 * Opens a document into a workspace session and saves it back, keeping the session's document,
 * manifest and caches in step. Both functions finish the step that reads the document before they
 * change the session, so unreadable input leaves it as it was.
 */
#include "vmr/engine/session_open_save.hpp"

#include "file_stamp.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/document_text_reader.hpp"
#include "vmr/engine/open_document.hpp"
#include "vmr/engine/package_writer.hpp"

namespace vmr::engine {
namespace {

constexpr std::size_t kOpenSampleParagraphs = 1;

}  // namespace

EngineResult<SharedDocument> open_document_in_session(
    WorkspaceSession& session, const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& fonts_dir) {
  if (!utf8::is_valid(path.native()))
    return fail(EngineErrorKind::kValidation, "Invalid non-UTF8 path");
  auto opened = open_package_or_document(path.native(), kOpenSampleParagraphs);
  if (!opened) return std::unexpected(opened.error());

  refresh_font_context(session, fonts_dir, path, std::move(opened->package));
  session.manifest = std::move(opened->manifest);
  // Taken while opened still owns the document, which is moved away below.
  session.cached_document_id = opened->document->id;
  // The cached pages and the engine's layout cache belong to the previous document and must not
  // serve the new one.
  session.cached_pages.reset();
  typeset::clear_layout_cache(*session.engine);
  session.current_document = std::move(opened->document);
  return session.current_document;
}

EngineResult<SaveOutcome> save_session_package(
    WorkspaceSession& session, std::string_view document_json, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& fonts_dir,
    const std::optional<std::filesystem::path>& assets_from, SaveTarget mode) {
  auto read = read_document_with_manifest(document_json);
  if (!read) return std::unexpected(read.error());
  auto& [document, manifest] = *read;

  // Refused before the font context is touched; the writer's rename refuses
  // a target that appears later.
  std::error_code ec;
  // symlink_status looks at the link itself, so a link that leads nowhere still counts as an
  // existing target.
  if (mode == SaveTarget::kCreateNew &&
      std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
    return SaveOutcome::kTargetExists;
  // Comes before the save, which takes its assets from session.package.
  refresh_font_context(session, fonts_dir, assets_from, std::nullopt);
  // The manifest is passed without a move because the session takes it over after a successful
  // save.
  auto saved = save_package(*document, manifest, target,
                            session.package ? &*session.package : nullptr, fonts_dir, mode);
  if (!saved) return std::unexpected(saved.error());
  if (*saved == SaveOutcome::kTargetExists) return *saved;

  // Reached only once the package is written, so a failed or refused save leaves the session's
  // document and manifest alone.
  session.current_document = std::move(document);
  session.manifest = std::move(manifest);
  // The stamp follows the file that the assets came from; saving a copy elsewhere leaves it
  // unchanged.
  if (assets_from && equal_paths(*assets_from, target)) session.document_stamp = file_stamp(target);
  return SaveOutcome::kSaved;
}

}  // namespace vmr::engine
