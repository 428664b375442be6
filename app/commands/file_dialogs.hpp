#pragma once
// The file dialog commands: what each dialog is asked to show, built from
// the projects folder and the page's options, and the local path of a file
// URL that a dialog gave.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/app/dialog_options.hpp"
#include "vmr/app/platform.hpp"

namespace vmr::app {

// The import dialog's filters when the page names none: Word, Markdown and
// text together, then each alone.
const std::vector<FileDialogFilter>& import_filters();

// The save dialog starts in `root`. A `defaultPath` of two components or
// more (the root "/" counts as one) starts it in its parent when that is a
// folder and proposes its file name; a shorter one is proposed whole as the
// name.
FileDialogRequest save_dialog_request(const std::filesystem::path& root,
                                      const std::optional<DialogOptions>& options);
// The open dialogs always start in `root`.
FileDialogRequest open_dialog_request(const std::filesystem::path& root,
                                      const std::optional<DialogOptions>& options);

// The local file that a file URL names, or "URL is not a valid path".
std::expected<std::filesystem::path, std::string> path_from_file_url(const std::string& url);

}  // namespace vmr::app
