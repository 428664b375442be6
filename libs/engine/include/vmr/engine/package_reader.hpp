#pragma once
// The project package (.vmr) reader: a ZIP archive with "manifest.json",
// "document.json", "assets/..." and "previews/..." read whole into memory,
// after every entry has passed the name rule, the link test and the size
// limit, before anything is inflated. Reads are bounded by one byte more
// than the entry limit, so an entry that inflates beyond what it declares
// is stopped there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/shared_document.hpp"
#include "vmr/engine/storage_error.hpp"

namespace vmr::engine {

// The reader's limits; the defaults are the program's (tests pass small ones).
struct PackageLimits {
  std::uint64_t max_entries = 100000;
  std::uint64_t max_entry_bytes = 104857600;   // 100 MiB, declared and inflated
  std::uint64_t max_total_bytes = 1073741824;  // 1 GiB of assets and previews together
};

using PackageBytes = std::vector<std::uint8_t>;
using PackageEntryMap = std::unordered_map<std::string, PackageBytes>;

// A package without its document.
struct PackageAssets {
  VmrManifest manifest;
  PackageEntryMap assets;    // key: the entry name less "assets/"
  PackageEntryMap previews;  // key: the entry name less "previews/"
};

struct PackageContents {
  SharedDocument document;
  PackageAssets package;
};

// The file is only read; the first failure ends the read with nothing else.
StorageResult<PackageContents> read_package_archive(const std::filesystem::path& path,
                                                    const PackageLimits& limits = {});

// The entry-name rule, also applied by the writer to the names it writes:
// refuses an empty name, a leading "/", "\" or ":", a control character
// (U+0000..U+001F, U+007F..U+009F), and, one trailing "/" aside, an empty,
// "." or ".." segment: "Invalid path in zip: NAME".
StorageResult<void> validate_zip_entry_path(std::string_view name);

}  // namespace vmr::engine
