#pragma once
// A second start of the program: its document is allowed, handed to the page
// as vmr:open-file, and the main window is brought forward.
#include <filesystem>
#include <span>
#include <string>

#include "vmr/app/shell.hpp"

namespace vmr::app {

// `args` starts with the program's path; a relative document path is
// resolved against the second start's `working_folder`.
// Allows the document's path and emits vmr:open-file with it as a text.
void hand_document_to_page(Shell& shell, const std::string& document);

void on_second_instance(Shell& shell, std::span<const std::string> args,
                        const std::filesystem::path& working_folder);

}  // namespace vmr::app
