// Creating the session and loading a request's document into it.
#include "vmr/engine/workspace_session.hpp"

#include "vmr/base/utf8.hpp"
#include "vmr/engine/document_text_reader.hpp"
#include "vmr/engine/open_document.hpp"
#include "vmr/plugins/text_plugins.hpp"
#include "vmr/typeset/records/page_setup.hpp"

namespace vmr::engine {

// Builds a session with no document yet: the engine starts from a default PageSetup, and
// typesetting later swaps in the setup read from the document.
WorkspaceSession new_workspace_session() {
  WorkspaceSession session;
  session.manifest = new_package_manifest();
  session.engine = typeset::new_typeset_engine(typeset::PageSetup{});
  session.plugins.register_builtin_plugin(plugins::make_divine_shield());
  session.plugins.register_builtin_plugin(plugins::make_acronym_styler());
  return session;
}

// Inline JSON wins over input_path when both are given. The font context is refreshed after a
// successful read, so a document that fails to parse or open leaves it as it was. The document is
// returned, not stored in the session, and the manifest read along with inline JSON is dropped.
EngineResult<SharedDocument> load_document_source(
    WorkspaceSession& session, std::optional<std::string_view> document_json,
    const std::optional<std::filesystem::path>& input_path,
    const std::optional<std::filesystem::path>& fonts_dir,
    const std::optional<std::filesystem::path>& assets_from, std::size_t sample_paragraphs) {
  if (document_json) {
    auto read = read_document_with_manifest(*document_json);
    if (!read) return std::unexpected(read.error());
    refresh_font_context(session, fonts_dir, assets_from, std::nullopt);
    return std::move(read->first);
  }
  if (!input_path)
    return fail(EngineErrorKind::kValidation,
                "Either document_json or input_path must be provided");
  if (!utf8::is_valid(input_path->native()))
    return fail(EngineErrorKind::kValidation, "Invalid non-UTF8 path");
  auto opened = open_package_or_document(input_path->native(), sample_paragraphs);
  if (!opened) return std::unexpected(opened.error());
  std::optional<PackageAssets>& package = opened->package;
  // With no separate asset source, a package supplies its own path and assets; a plain document
  // passes nullopt and an empty package.
  if (!assets_from) {
    const bool is_package = package.has_value();
    refresh_font_context(session, fonts_dir, is_package ? input_path : std::nullopt,
                         std::move(package));
  } else if (package && equal_paths(*assets_from, *input_path)) {
    refresh_font_context(session, fonts_dir, assets_from, std::move(package));
  } else {
    // Assets come from elsewhere, so those of the opened package, if it is one, are not passed on.
    refresh_font_context(session, fonts_dir, assets_from, std::nullopt);
  }
  return std::move(opened->document);
}

}  // namespace vmr::engine
