/*
 * Passes a document named by a second launch to the running page, then brings the main window
 * forward, whether or not a document was found.
 */
#include "vmr/app/second_instance.hpp"

#include "vmr/app/command_call.hpp"
#include "vmr/app/launch_rules.hpp"

namespace vmr::app {

void hand_document_to_page(Shell& shell, const std::string& document) {
  if (shell.state) {
    // The path is allowed before the event goes out, so the page can ask for the file at once.
    if (auto policy = shell.state->path_policy.lock()) allow_path(**policy, document);
  }
  if (shell.events) shell.events->emit("vmr:open-file", answer_string(document));
}

void on_second_instance(Shell& shell, std::span<const std::string> args,
                        const std::filesystem::path& working_folder) {
  std::optional<std::filesystem::path> base;
  if (!working_folder.empty()) base = working_folder;
  if (auto document = choose_document_argument(args, base)) hand_document_to_page(shell, *document);
  if (WindowOps* window = shell.main_window) {
    (void)window->unminimize();
    (void)window->show();
    (void)window->focus();
  }
}

}  // namespace vmr::app
