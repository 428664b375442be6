// The real save dialog under Xvfb: asked for by a command on the runtime,
// shown on the main thread, configured as asked, cancelled by code.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "gui_harness.hpp"

namespace vmr::app::gui {
namespace {

namespace fs = std::filesystem;

// Gives null while no chooser is visible, which lets the test poll with it both for the dialog's
// arrival and for its departure.
GtkFileChooserDialog* find_file_chooser() {
  GtkWidget* found = find_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  return found ? GTK_FILE_CHOOSER_DIALOG(found) : nullptr;
}

// The command's task waits for the dialog; when a bounded wait fails it
// would wait for ever, so the test process ends instead of hanging.
[[noreturn]] void give_up(const char* what) {
  // _Exit runs no destructors or exit handlers, so nothing on the way out can wait for the stuck
  // task. It need not flush streams either, hence the explicit flush.
  std::fprintf(stderr, "file dialog test: %s; ending the process\n", what);
  std::fflush(stderr);
  std::_Exit(1);
}

// The contains flags tell GTK which fields are filled in. Here that is the display name alone, so
// a filter can match only by name and not by MIME type.
bool matches(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

// The caller owns the returned string and must free it. Null, meaning no current folder, becomes
// empty text.
std::string chooser_folder(GtkFileChooser* chooser) {
  gchar* folder = gtk_file_chooser_get_current_folder(chooser);
  std::string text = folder ? folder : "";
  g_free(folder);
  return text;
}

TEST(FileDialogGui, SaveDialogShowsWhatWasAskedAndCancelAnswersNull) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  const fs::path dir = g.dir.path / "work";
  fs::create_directories(dir);

  // The reply may come from another thread while the main thread polls, so the answer is touched
  // under this lock until it has arrived.
  std::mutex mutex;
  std::optional<testing::Answer> answer;
  const nlohmann::json args = {{"options",
                                {{"defaultPath", (dir / "book.vmr").string()},
                                 {"filters",
                                  {{{"name", "Word"}, {"extensions", {"docx", "Md"}}},
                                   {{"name", "מסמכי Markdown (*.md)"}, {"extensions", {"md"}}}}}}}};
  CommandCall call{"vmr_show_save_dialog", args, false, Reply([&](bool ok, std::string payload) {
                     std::lock_guard lock(mutex);
                     answer = testing::Answer{ok, std::move(payload)};
                   })};
  ASSERT_TRUE(invoke_dispatcher(g.shell, program_command_handlers(), std::move(call)));

  GtkFileChooserDialog* dialog = nullptr;
  if (!pump_until([&] { return (dialog = find_file_chooser()) != nullptr; }))
    give_up("no file chooser appeared");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), g.window->window());
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  EXPECT_TRUE(gtk_file_chooser_get_local_only(chooser));
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  // The chooser changes folder asynchronously, so the value is polled instead of read once.
  EXPECT_TRUE(
      pump_until([&] { return chooser_folder(chooser) == dir.string(); }, std::chrono::seconds(5)))
      << chooser_folder(chooser);
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "book.vmr");
  g_free(name);
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 2u);
  auto* filter = GTK_FILE_FILTER(filters->data);
  // A right-to-left name keeps its list of extensions in reading order.
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->next->data)),
               "מסמכי Markdown \u200E(*.md)");
  // The list belongs to the caller but the filters in it belong to the chooser, so freeing the
  // list leaves the filter pointer usable below.
  g_slist_free(filters);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Word");
  // Extensions match whatever their case, on either side: Md accepts notes.MD. The match is on the
  // whole extension, so docx does not accept a.doc.
  EXPECT_TRUE(matches(filter, "a.docx"));
  EXPECT_TRUE(matches(filter, "B.DocX"));
  EXPECT_TRUE(matches(filter, "notes.MD"));
  EXPECT_FALSE(matches(filter, "a.doc"));

  {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(answer.has_value());  // the task still waits for the user
  }
  // Stands in for the user's click. The waiting task gets its result only while the main loop
  // turns, so the answer is pumped for afterwards.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  if (!pump_until([&] {
        std::lock_guard lock(mutex);
        return answer.has_value();
      }))
    give_up("the cancelled dialog was never answered");
  // Cancelling is not an error: the command resolves with JSON null.
  EXPECT_EQ(*answer, testing::resolved("null"));
  EXPECT_EQ(find_file_chooser(), nullptr);
}

}  // namespace
}  // namespace vmr::app::gui
