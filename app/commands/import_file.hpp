#pragma once
// The work of vmr_read_import_file: the file's name, path and size, and for a
// Word document (extension docx) the text of five of its WordprocessingML
// parts (its bytes in Base64 only when its main part could not be read); for
// any other file its bytes in Base64. Each file travels once, so the answer is
// bounded by a small multiple of what was read and inflated.
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace vmr::app {

// What the five Word parts of one archive may inflate to together.
inline constexpr std::size_t kZipPartLimit = std::size_t{1} << 26;  // 64 MiB
// The largest file read for import, so its answer (Base64 and text) stays
// bounded; FIFOs and devices are refused outright.
inline constexpr std::size_t kImportFileLimit = std::size_t{1} << 26;  // 64 MiB

// The compact JSON object of the eleven keys, or the failure text.
std::expected<std::string, std::string> read_import_file_job(const std::filesystem::path& path);

// The text of one entry of a ZIP archive held in memory: nothing when the
// archive or entry is unreadable, encrypted, neither stored nor Deflate,
// longer than `limit`, fails its CRC-32, is not UTF-8 or holds a control
// byte that XML forbids.
std::optional<std::string> read_zip_entry_text(const std::string& archive, const char* name,
                                               std::size_t limit = kZipPartLimit);

inline constexpr std::array<const char*, 5> kWordPartNames = {
    "word/document.xml", "word/footnotes.xml", "word/endnotes.xml", "word/numbering.xml",
    "word/styles.xml"};
using WordParts = std::array<std::optional<std::string>, kWordPartNames.size()>;

// The five parts in the order of kWordPartNames, each as read_zip_entry_text
// gives it (all nothing for an archive that cannot be opened), sharing one
// bound: parts that together inflate beyond `limit` fail the whole read with
// "Failed to decompress " + the part + ": " + the cause.
std::expected<WordParts, std::string> read_word_parts(const std::string& archive,
                                                      std::size_t limit = kZipPartLimit);

}  // namespace vmr::app
