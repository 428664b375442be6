#pragma once
// Files dropped on the main window. The page's own dropped files carry no
// path, so the shell takes the drop's text/uri-list and hands the document
// to the page as a second start does.
#include <filesystem>
#include <optional>
#include <string_view>

#include "vmr/app/shell.hpp"

namespace vmr::app {

// The path of the first file:// URI of the list that names a local file
// (no host, or "localhost"); comment lines, other URIs and an empty list
// give none. Lines end at "\n", a "\r" before it dropped.
std::optional<std::filesystem::path> dropped_file_path(std::string_view uri_list);

// Allows the dropped file and emits vmr:open-file with its path; nothing
// when the list names no local file.
void on_file_drop(Shell& shell, std::string_view uri_list);

}  // namespace vmr::app
