#pragma once
// A package's assets folder read for an export: every regular file under it
// by its path relative to it ('/' separated) as an image asset, SVG files as
// ornaments as well; links are not followed, and the sizes are bounded.
#include <filesystem>
#include <optional>
#include <string>

#include "vmr/pdf/document_writer.hpp"

namespace vmr::probe {

// The usage error's text, or nullopt when the folder was read into `config`.
std::optional<std::string> read_asset_folder(const std::filesystem::path& folder,
                                             pdf::PdfDocumentConfig& config);

}  // namespace vmr::probe
