#pragma once
// Reading a font file from disk: regular files only (a folder, a device or
// a FIFO is refused before anything is read) and never more than a fixed
// size, so that no path can block the reader or exhaust memory.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::typeset {

inline constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{256} << 20;

inline constexpr std::string_view kNotARegularFile = "not a regular file";
inline constexpr std::string_view kFontFileTooLarge = "font file larger than 256 MiB";

// The file's bytes, or the text of why they were not read.
std::expected<std::vector<std::uint8_t>, std::string> read_font_file(
    const std::filesystem::path& path);

}  // namespace vmr::typeset
