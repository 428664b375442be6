#include "gtk_services.hpp"

#include <string>

#include "vmr/app/main_thread_wait.hpp"

namespace vmr::app {

void GlibMainThreadPoster::post(std::function<void()> job) {
  auto* boxed = new std::function<void()>(std::move(job));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::optional<bool> GtkMessageDialogService::ask_yes_no(std::string_view title,
                                                        std::string_view text) {
  return post_and_wait<bool>(main_thread_, [title = std::string(title), text = std::string(text)](
                                               std::function<void(bool)> fulfil) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_YES_NO, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    using Fulfil = std::function<void(bool)>;
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          (*static_cast<Fulfil*>(data))(response == GTK_RESPONSE_YES);
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        new Fulfil(std::move(fulfil)),
        [](gpointer data, GClosure*) { delete static_cast<Fulfil*>(data); }, G_CONNECT_DEFAULT);
    gtk_widget_show(dialog);
  });
}

Status GioOpener::open_url(std::string_view url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
  std::string text = error ? error->message : "could not open the address";
  g_clear_error(&error);
  return std::unexpected(text);
}

Status GioOpener::open_folder(const std::filesystem::path& folder) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
  if (!uri) {
    std::string text = error ? error->message : "could not name the folder";
    g_clear_error(&error);
    return std::unexpected(text);
  }
  auto opened = open_url(uri);
  g_free(uri);
  return opened;
}

}  // namespace vmr::app
