#pragma once
// What kind of file an entry of the fonts or the logs folder is.
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace vmr::app {

// Whether the text after the last dot of the name is one of `extensions`,
// compared in any ASCII case; a leading dot does not start an extension, so
// ".log" and "log" have none.
bool has_extension(std::string_view file_name, std::initializer_list<std::string_view> extensions);

// Whether the path's target (links followed) is a regular file.
bool is_regular_target(const std::filesystem::path& path);

}  // namespace vmr::app
