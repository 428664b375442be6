#pragma once
// Opening a document path into the session and saving the front end's
// document as a project package; both keep the font store and the package
// assets in step with the file through the font context refresh.
#include <filesystem>
#include <optional>
#include <string_view>

#include "vmr/engine/engine_error.hpp"
#include "vmr/engine/package_writer.hpp"
#include "vmr/engine/workspace_session.hpp"

namespace vmr::engine {

// A package, a bare .json document or "--demo" (one paragraph) becomes the
// current document with its manifest and package data; the page and layout
// caches are emptied. A failed open changes nothing.
EngineResult<SharedDocument> open_document_in_session(
    WorkspaceSession& session, const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& fonts_dir);

// The text is read as a document (current, older or the front end's form)
// and written as a package at `target`, carrying the session's package data.
// On success the saved document is current; when `assets_from` is the target
// itself the new file's stamp is recorded, so the next request naming it
// does not read it again. The page cache is left as it is. With kCreateNew
// and anything at the target, nothing is written and the session is left
// as it was (the font context may have been refreshed when the target
// appeared only while the package was being written).
EngineResult<SaveOutcome> save_session_package(
    WorkspaceSession& session, std::string_view document_json, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& fonts_dir,
    const std::optional<std::filesystem::path>& assets_from,
    SaveTarget mode = SaveTarget::kReplace);

}  // namespace vmr::engine
