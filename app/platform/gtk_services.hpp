#pragma once
// GTK and GIO forms of the main-thread poster, the message dialog and the
// opener.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "vmr/app/platform.hpp"

namespace vmr::app {

// Queues the job on the default main context; never runs it inline.
class GlibMainThreadPoster final : public MainThreadPoster {
 public:
  void post(std::function<void()> job) override;
};

// The window that native dialogs belong to, asked on the main thread when a
// dialog is built; null while there is none.
using DialogOwner = std::function<GtkWindow*()>;

// A modal message box with a no and a yes button, each with its own word,
// whatever the system's language.
struct QuestionBox {
  GtkMessageType kind = GTK_MESSAGE_QUESTION;
  std::string title, text, yes, no;
};

// Shows the box on the main thread, transient for the owner, without a nested
// main loop; the answer (false for no, or the box closed otherwise) goes to
// the handler once.
void show_question(GtkWindow* owner, const QuestionBox& box, std::function<void(bool)> answer);

// The question is posted to the main thread, shown there without a nested
// main loop, modal and transient for the owner, and the asking thread waits
// for the response handler.
class GtkMessageDialogService final : public MessageDialog {
 public:
  GtkMessageDialogService(MainThreadPoster& main_thread, DialogOwner owner)
      : main_thread_(main_thread), owner_(std::move(owner)) {}
  std::optional<bool> ask_yes_no(const YesNoQuestion& question) override;

 private:
  MainThreadPoster& main_thread_;
  DialogOwner owner_;
};

// GtkFileChooserNative (the desktop portal where one runs, GTK's own dialog
// otherwise), built and shown on the main thread while the asking thread
// waits for its response, with no nested main loop. Local files only; the
// save dialog asks before replacing a file. Transient for the owner.
class GtkFileDialogService final : public FileDialogs {
 public:
  GtkFileDialogService(MainThreadPoster& main_thread, DialogOwner owner)
      : main_thread_(main_thread), owner_(std::move(owner)) {}
  std::optional<ChosenFile> choose(const FileDialogRequest& request) override;

 private:
  MainThreadPoster& main_thread_;
  DialogOwner owner_;
};

// The name a filter shows: a name that starts with right-to-left text gets a
// left-to-right mark before its closing list in parentheses, so that
// "(*.docx, *.md)" keeps its order beside Hebrew.
std::string filter_display_name(std::string_view name);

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
