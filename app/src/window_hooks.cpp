/*
 * Handles the main window at both ends of its life: showing it once the page has loaded, and
 * asking before unsaved work is closed. A close request on a dirty document starts the question on
 * another thread; a yes clears the dirty flag and posts a fresh close to the main thread.
 */
#include "vmr/app/window_hooks.hpp"

#include <cstdio>
#include <thread>

#include "vmr/app/app_context.hpp"

namespace vmr::app {

namespace {

bool is_interface_language(std::string_view language) {
  return language == "he" || language == "en";
}

}  // namespace

// The stored setting wins, then the install language, then Hebrew. A stored "fr" is passed over,
// so an install language of "en" would decide.
std::string interface_language(Shell& shell) {
  if (!shell.state) return "he";
  if (auto settings = shell.state->settings.lock()) {
    const auto& values = (*settings)->values;
    const auto kept = values.find(std::string(kInterfaceLanguageSetting));
    if (kept != values.end() && is_interface_language(kept->second)) return kept->second;
  }
  const auto& install = shell.state->install_language;
  return install && is_interface_language(*install) ? *install : "he";
}

PageQuestion page_confirm_question(Shell& shell, std::string_view text) {
  const bool english = interface_language(shell) == "en";
  return {std::string(kProductName), std::string(text), english ? "OK" : "אישור",
          english ? "Cancel" : "ביטול"};
}

void on_main_page_load(Shell& shell) {
  // Later page loads stop here, so a reload does not maximize or refocus the window.
  if (shell.main_page_loaded.exchange(true)) return;
  const bool tracing = shell.state && shell.state->tracing();
  trace_mark(*shell.trace_out, tracing, "main-ready-to-show");
  if (WindowOps* window = shell.main_window) {
    (void)window->maximize();
    (void)window->show();
    (void)window->focus();
  }
  trace_mark(*shell.trace_out, tracing, "main-shown");
  if (tracing && shell.memory)
    if (auto rss = shell.memory->resident_bytes()) trace_memory(*shell.trace_out, *rss);
}

bool on_main_close_request(Shell& shell) {
  if (!shell.state || !shell.state->dirty.load()) return false;
  // The thread is detached and holds shell by reference, so shell must outlive the question.
  std::thread([&shell] { confirm_exit_dialog(shell); }).detach();
  return true;
}

void confirm_exit_dialog(Shell& shell) {
  const std::optional<bool> answer =
      shell.dialog ? shell.dialog->ask_yes_no({kCloseQuestionTitle, kCloseQuestionText,
                                               kCloseQuestionYes, kCloseQuestionNo})
                   : std::nullopt;
  if (!answer) {
    std::fputs("velmora: the close question could not be shown\n", stderr);
    return;
  }
  if (!*answer) return;
  // Cleared before the close is posted; otherwise that close would find the flag set and ask
  // again.
  if (shell.state) shell.state->dirty.store(false);
  if (shell.main_thread)
    shell.main_thread->post([&shell] {
      if (shell.main_window) (void)shell.main_window->close();
    });
}

}  // namespace vmr::app
