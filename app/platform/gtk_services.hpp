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

// g_app_info_launch_default_for_uri; folders through g_filename_to_uri.
class GioOpener final : public Opener {
 public:
  Status open_url(std::string_view url) override;
  Status open_folder(const std::filesystem::path& folder) override;
};

}  // namespace vmr::app
