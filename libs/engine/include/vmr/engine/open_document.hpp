#pragma once
// Opening what the user chose: the word "--demo" (the sample document), a
// bare .json document, or a project package; a file of another name that
// fails as a package but holds JSON text is opened as a document.
#include <cstddef>
#include <optional>
#include <string_view>

#include "vmr/engine/engine_error.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/package_reader.hpp"
#include "vmr/engine/shared_document.hpp"

namespace vmr::engine {

inline constexpr std::string_view kSampleDocumentPath = "--demo";

struct OpenedDocument {
  VmrManifest manifest;
  SharedDocument document;
  std::optional<PackageAssets> package;  // only for a package
};

// `sample_paragraphs` counts the sample's paragraphs, for "--demo" only.
// Only reads; a failure leaves nothing open.
EngineResult<OpenedDocument> open_package_or_document(std::string_view path,
                                                      std::size_t sample_paragraphs,
                                                      const PackageLimits& limits = {});

}  // namespace vmr::engine
