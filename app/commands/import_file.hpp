#pragma once
// The work of vmr_read_import_file: the file's bytes in Base64 with its name,
// path and size, and for a Word document (extension docx) the text of five
// of its WordprocessingML parts; for any other file its text.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace vmr::app {

inline constexpr std::size_t kZipPartLimit = std::size_t{1} << 26;  // 64 MiB
// The largest file read for import, so its answer (Base64 and text) stays
// bounded; FIFOs and devices are refused outright.
inline constexpr std::size_t kImportFileLimit = std::size_t{1} << 26;  // 64 MiB

// The compact JSON object of the eleven keys, or the failure text.
std::expected<std::string, std::string> read_import_file_job(const std::filesystem::path& path);

// The text of one entry of a ZIP archive held in memory: nothing when the
// archive or entry is unreadable, encrypted, neither stored nor Deflate,
// longer than `limit`, fails its CRC-32 or is not UTF-8.
std::optional<std::string> read_zip_entry_text(const std::string& archive, const char* name,
                                               std::size_t limit = kZipPartLimit);

}  // namespace vmr::app
