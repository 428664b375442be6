#pragma once
// GTK and GIO forms of the main-thread poster, the message dialog and the
// opener.
#include <gtk/gtk.h>

#include "vmr/app/platform.hpp"

namespace vmr::app {

// Queues the job on the default main context; never runs it inline.
class GlibMainThreadPoster final : public MainThreadPoster {
 public:
  void post(std::function<void()> job) override;
};

// The question is posted to the main thread, shown there without a nested
// main loop, and the asking thread waits for the response handler.
class GtkMessageDialogService final : public MessageDialog {
 public:
  explicit GtkMessageDialogService(MainThreadPoster& main_thread) : main_thread_(main_thread) {}
  std::optional<bool> ask_yes_no(std::string_view title, std::string_view text) override;

 private:
  MainThreadPoster& main_thread_;
};

// GtkFileChooserNative (the desktop portal where one runs, GTK's own dialog
// otherwise), built and shown on the main thread while the asking thread
// waits for its response, with no nested main loop. Local files only; the
// save dialog asks before replacing a file.
class GtkFileDialogService final : public FileDialogs {
 public:
  explicit GtkFileDialogService(MainThreadPoster& main_thread) : main_thread_(main_thread) {}
  std::optional<ChosenFile> choose(const FileDialogRequest& request) override;

 private:
  MainThreadPoster& main_thread_;
};

// The filter pattern of one extension, letters in both cases:
// "docx" gives "*.[dD][oO][cC][xX]".
std::string extension_pattern(std::string_view extension);

// g_app_info_launch_default_for_uri; folders through g_filename_to_uri.
class GioOpener final : public Opener {
 public:
  Status open_url(std::string_view url) override;
  Status open_folder(const std::filesystem::path& folder) override;
};

}  // namespace vmr::app
