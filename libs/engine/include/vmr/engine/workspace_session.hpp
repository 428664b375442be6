#pragma once
// The host's one open document with everything kept between requests: the
// typesetting engine (page setup, font store, paragraph layout cache), the
// pages of the last typeset run, the open package's data, the user font
// folder as last listed and the stamp of the document file, the manifest
// record, and the registry of native plugins. The commands hold it behind one mutex; nothing here locks or starts
// a thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/ids.hpp"
#include "vmr/engine/engine_error.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/package_reader.hpp"
#include "vmr/engine/shared_document.hpp"
#include "vmr/pdf/preflight.hpp"
#include "vmr/plugins/plugin_host.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::engine {

// Pages shared read-only: a list handed out is never changed afterwards;
// the session replaces its list instead.
using SharedPages = std::shared_ptr<const std::vector<typeset::PageLayout>>;

// File times: nanoseconds since 1970-01-01 UTC, 0 for earlier times.
struct DocumentFileStamp {
  std::filesystem::path path;  // as passed
  std::uint64_t modified = 0;
  std::uint64_t size = 0;
  friend bool operator==(const DocumentFileStamp&, const DocumentFileStamp&) = default;
};

struct FontFileEntry {
  std::string name;  // not representable characters as U+FFFD
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  friend auto operator<=>(const FontFileEntry&, const FontFileEntry&) = default;
};

// The .ttf and .otf regular files of the user font folder, sorted by name
// bytes, then size, then time.
struct FontFolderListing {
  std::filesystem::path folder;  // as passed
  std::vector<FontFileEntry> entries;
};

struct WorkspaceSession {
  std::optional<core::Ulid> cached_document_id;  // whose pages cached_pages holds
  std::unique_ptr<typeset::TypesetEngine> engine;
  std::optional<DocumentFileStamp> document_stamp;
  VmrManifest manifest;
  SharedPages cached_pages;  // null or empty: nothing cached
  std::optional<PackageAssets> package;
  std::optional<FontFolderListing> font_listing;
  SharedDocument current_document;  // null: no document yet
  plugins::PluginHost plugins;      // filled at creation; no operation here runs a plugin
  // The last typeset run's pages with where they began, for the next run of
  // the same document to start where its edit does.
  std::optional<typeset::TypesetMemo> layout_memo;
};

struct TypesetOutcome {
  SharedPages pages;
  std::optional<pdf::PreflightReport> preflight;
  // The digests of those pages' answer texts, kept from the last run for the
  // pages it did not change; null: none kept.
  std::shared_ptr<typeset::KeptPageDigests> page_digests;
};

// A document and the pages typeset from it, handed on together.
struct TypesetDocument {
  SharedDocument document;
  SharedPages pages;
};

struct PreflightOptions {
  float bleed_pt = pdf::kDefaultBleedPt;
  bool pdfx4 = false;
};

inline constexpr std::string_view kNoActiveDocument = "No active document in workspace session";

// A fresh manifest, the A4 default page setup with the built-in faces, the
// built-in plugins (the divine-name shield, then the acronym styler), and
// nothing else.
WorkspaceSession new_workspace_session();

// The size of the demonstration document that a typeset request for
// "--demo" gets (the exports have theirs inside their operations).
inline constexpr std::size_t kTypesetSampleParagraphs = 20;

// The request's document: its text wins over the input path (a package,
// bare JSON or "--demo" with `sample_paragraphs` paragraphs); then the font
// context is refreshed from `fonts_dir` and the asset source (the opened
// package when `assets_from` is absent or names the same file).
EngineResult<SharedDocument> load_document_source(
    WorkspaceSession& session, std::optional<std::string_view> document_json,
    const std::optional<std::filesystem::path>& input_path,
    const std::optional<std::filesystem::path>& fonts_dir,
    const std::optional<std::filesystem::path>& assets_from, std::size_t sample_paragraphs);

// Typesets through the engine's cache (kept for the same document id and an
// equal page setup, cleared otherwise), paginating again only from where the
// document differs from the last run's, and makes the document current with
// its manifest record and pages. The last run's pages are freed on the pool,
// after the answer. The preflight, when asked for, judges a
// PDF/X-1a export with 3 mm bleed.
EngineResult<TypesetOutcome> typeset_loaded_document(WorkspaceSession& session,
                                                     SharedDocument document, bool with_preflight);

// The current document and its pages: the cached ones, typeset again only
// when the cache is empty or belongs to another id.
EngineResult<TypesetDocument> typeset_current_document(WorkspaceSession& session);

// The default export settings but for the bleed, the PDF/X-4 switch and the
// package's images. Never fails.
pdf::PreflightReport preflight_driver(const core::DocumentRoot& document,
                                      std::span<const typeset::PageLayout> pages,
                                      const typeset::FontStore& fonts, const PackageAssets* package,
                                      const PreflightOptions& options);

// Rebuilds the font store (built-in faces, `fonts_dir`, the package's fonts)
// and empties the caches only when the font folder's listing, the document
// file's stamp or the package changed; a request that changes nothing costs
// one folder listing and one file-information call. Never fails: what cannot
// be read counts as absent. `package` is consumed.
void refresh_font_context(WorkspaceSession& session,
                          const std::optional<std::filesystem::path>& fonts_dir,
                          const std::optional<std::filesystem::path>& document_path,
                          std::optional<PackageAssets> package);

// Paths are equal when their non-empty components are (repeated and trailing
// separators ignored).
bool equal_paths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vmr::engine
