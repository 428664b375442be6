#pragma once
// A document text from the front end or a bare .json file: the current
// document root, an older one (migrated), or the front end's own editing
// state, converted. Every failure is one DocumentParse error.
#include <cstddef>
#include <string_view>
#include <utility>

#include "vmr/engine/engine_error.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/shared_document.hpp"

namespace vmr::engine {

inline constexpr std::string_view kInvalidDocumentJson =
    "Invalid document JSON: could not parse as DocumentRoot or MultiFlowDocumentState";

// The largest document text the host reads (from the front end, a bare
// .json file or the recovery draft): 256 MiB. A larger one is refused
// before it is read. A package's document.json has its entry limit.
inline constexpr std::size_t kMaxDocumentTextBytes = std::size_t{256} << 20;
inline constexpr std::string_view kDocumentTooLarge = "Document JSON exceeds the 256 MiB limit";

// The document with a manifest made for it. A text whose top-level object
// holds any key of the document root is read as a document root only: a
// root with one bad field fails rather than becoming an empty editing state,
// and is read through a value tree only when that may read it otherwise (an
// older version, a style's `bold`, a repeated key).
EngineResult<std::pair<SharedDocument, VmrManifest>> read_document_with_manifest(
    std::string_view text);

}  // namespace vmr::engine
