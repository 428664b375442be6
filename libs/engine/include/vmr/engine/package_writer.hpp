#pragma once
// The project package writer: the only writer of .vmr packages. It carries
// over the assets and the creation time of the package it replaces, embeds
// the user's custom fonts that the document names, and writes through a
// fresh temporary file beside the target that is flushed and renamed into
// place, so a failed save leaves the target as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "vmr/core/document.hpp"
#include "vmr/engine/engine_error.hpp"
#include "vmr/engine/package_reader.hpp"

namespace vmr::engine {

// Whether a save may replace what lies at the target. A new document must
// never replace another project: its save is refused when anything exists
// there, also when it appears while the package is written.
enum class SaveTarget : std::uint8_t { kReplace, kCreateNew };
enum class SaveOutcome : std::uint8_t { kSaved, kTargetExists };

// Entries in this order: "manifest.json", "document.json", the assets and
// then the previews by ascending key bytes; all deflated, dated 1980-01-01.
// `package` is the document's current package; without it an existing
// target is read for its assets (a target that is not a package is simply
// replaced). The caller's manifest and package are not changed. With
// kCreateNew the finished file is renamed into place only where nothing
// exists (the temporary file is removed otherwise, and the target is not
// read).
EngineResult<SaveOutcome> save_package(
    const core::DocumentRoot& document, VmrManifest manifest, const std::filesystem::path& target,
    const PackageAssets* package = nullptr,
    const std::optional<std::filesystem::path>& fonts_folder = {},
    SaveTarget mode = SaveTarget::kReplace);

// Every font family text the document names that is not blank.
std::set<std::string> collect_used_font_families(const core::DocumentRoot& document);

// ASCII letters, digits, "-", "." and "_" stay; every other character becomes "_".
std::string sanitize_font_file_name(std::string_view text);

// Files the bytes under "fonts/" + the name (leading "/" and "assets/" dropped)
// and lists the key in the manifest's embedded assets once.
void add_embedded_font_assets(PackageAssets& package, std::string_view name,
                              std::span<const std::uint8_t> bytes);

}  // namespace vmr::engine
