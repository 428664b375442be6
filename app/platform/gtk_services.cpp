/*
 * Puts GTK dialogs and GIO launches behind the program's own interfaces. ask_yes_no and choose
 * give post_and_wait a job that only builds and shows a dialog; the dialog's response handler
 * later passes the result to the fulfil function for the asking thread. That function lives on the
 * heap as the signal's user data and is deleted with the connection, so each handler calls it
 * before dropping the dialog. The text helpers shape filter names and patterns for the file
 * chooser.
 */
#include "gtk_services.hpp"

#include <string>

#include "vmr/app/file_uri.hpp"
#include "vmr/app/main_thread_wait.hpp"

namespace vmr::app {

void GlibMainThreadPoster::post(std::function<void()> job) {
  // A C callback takes one plain pointer, so the job is boxed on the heap; the destroy notify
  // frees it when the source goes, even if it never ran.
  auto* boxed = new std::function<void()>(std::move(job));
  // G_PRIORITY_DEFAULT instead of the usual idle priority, so that a posted job is not held back
  // behind redraws while the interface is busy.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void show_question(GtkWindow* owner, const QuestionBox& box, std::function<void(bool)> answer) {
  GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, box.kind, GTK_BUTTONS_NONE,
                                             "%s", box.text.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), box.no.c_str(), GTK_RESPONSE_NO, box.yes.c_str(),
                         GTK_RESPONSE_YES, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  using Answer = std::function<void(bool)>;
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        // Answered once: the handler is dropped with the dialog.
        (*static_cast<Answer*>(data))(response == GTK_RESPONSE_YES);
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      new Answer(std::move(answer)), [](gpointer data, GClosure*) { delete static_cast<Answer*>(data); },
      G_CONNECT_DEFAULT);
  gtk_widget_show(dialog);
}

// The texts are copied into the box's strings, so the posted job does not lean on the question's
// own storage.
std::optional<bool> GtkMessageDialogService::ask_yes_no(const YesNoQuestion& question) {
  return post_and_wait<bool>(
      main_thread_, [owner = owner_,
                     box = QuestionBox{GTK_MESSAGE_WARNING, std::string(question.title),
                                       std::string(question.text), std::string(question.yes),
                                       std::string(question.no)}](std::function<void(bool)> fulfil) {
        show_question(owner ? owner() : nullptr, box, std::move(fulfil));
      });
}

// Patterns match by case, so a letter becomes a pair and a character without case stays single:
// "7z" gives "*.7[zZ]".
std::string extension_pattern(std::string_view extension) {
  std::string pattern = "*.";
  const std::string text(extension);
  // Stepping by character needs valid UTF-8; other text is appended as it came, with neither pairs
  // nor escapes.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return pattern + text;
  const auto append = [&pattern](gunichar c) {
    // g_unichar_to_utf8 writes up to six bytes and no terminator, so the returned count sets the
    // length.
    char bytes[6];
    pattern.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
  };
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const gunichar lower = g_unichar_tolower(c), upper = g_unichar_toupper(c);
    if (lower != upper) {
      pattern += '[';
      append(lower);
      append(upper);
      pattern += ']';
    } else {
      // The pattern's own characters match themselves.
      if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
      append(c);
    }
  }
  return pattern;
}

namespace {

// Hebrew, Arabic and the other right-to-left scripts' blocks and forms.
bool is_right_to_left(gunichar c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

// Whether the first letter of the text (its first character of a strong
// direction, roughly) is right-to-left.
bool starts_right_to_left(std::string_view text) {
  const std::string s(text);
  // Spaces, digits and signs outside those blocks are stepped over until a letter decides; without
  // one the answer is no.
  for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (is_right_to_left(c)) return true;
    if (g_unichar_isalpha(c)) return false;
  }
  return false;
}

constexpr std::string_view kLeftToRightMark = "\u200E";

}  // namespace

std::string filter_display_name(std::string_view name) {
  std::string out(name);
  if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr) ||
      !starts_right_to_left(name) || !name.ends_with(')'))
    return out;
  // With four Hebrew letters of two bytes each, a space and "(*.md)", the last parenthesis opens
  // at byte 9, and the mark goes in between the space and it.
  const auto open = name.rfind('(');
  if (open == std::string_view::npos || open == 0) return out;
  out.insert(open, kLeftToRightMark);
  return out;
}

namespace {

using ChoiceFulfil = std::function<void(std::optional<ChosenFile>)>;

// The place of the chosen filter in the dialog's list, which holds the
// request's filters in their order.
std::optional<std::size_t> chosen_filter_index(GtkFileChooser* chooser) {
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
  if (!chosen) return std::nullopt;
  // The list is a fresh copy for the caller, its filters still the chooser's, so only the links
  // are freed.
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  const gint index = g_slist_index(filters, chosen);
  g_slist_free(filters);
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// Anything but an accept, or an accept with neither name nor URI, leaves the choice empty; fulfil
// is called even so, because a thread is waiting for it.
void on_file_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::optional<ChosenFile> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    const std::optional<std::size_t> filter = chosen_filter_index(chooser);
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = ChosenFile{std::filesystem::path(name), {}, filter};
      g_free(name);
    } else if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
      chosen = ChosenFile{{}, uri, filter};
      g_free(uri);
    }
  }
  (*static_cast<ChoiceFulfil*>(data))(std::move(chosen));
  // Drops the reference from gtk_file_chooser_native_new, which show_file_chooser leaves in place
  // while the dialog is up.
  g_object_unref(dialog);
}

void show_file_chooser(GtkWindow* owner, const FileDialogRequest& request, ChoiceFulfil fulfil) {
  const bool save = request.kind == FileDialogRequest::Kind::kSave;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      nullptr, owner, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  if (save && request.name) gtk_file_chooser_set_current_name(chooser, request.name->c_str());
  for (const auto& filter : request.filters) {
    // Added in the request's order, which chosen_filter_index counts on; the chooser takes over
    // the new filter's floating reference.
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter_display_name(filter.name).c_str());
    for (const auto& extension : filter.extensions)
      gtk_file_filter_add_pattern(f, extension_pattern(extension).c_str());
    gtk_file_chooser_add_filter(chooser, f);
  }
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_file_chooser_response), new ChoiceFulfil(std::move(fulfil)),
      [](gpointer data, GClosure*) { delete static_cast<ChoiceFulfil*>(data); }, G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

std::optional<ChosenFile> GtkFileDialogService::choose(const FileDialogRequest& request) {
  auto answer = post_and_wait<std::optional<ChosenFile>>(
      main_thread_, [owner = owner_, request](ChoiceFulfil fulfil) {
        show_file_chooser(owner ? owner() : nullptr, request, std::move(fulfil));
      });
  // Two layers of optional: the outer is empty when no answer came, the inner when no file was
  // chosen; the caller sees nullopt for both.
  if (!answer) return std::nullopt;
  return std::move(*answer);
}

Status GioOpener::open_url(std::string_view url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
  std::string text = error ? error->message : "could not open the address";
  g_clear_error(&error);
  return std::unexpected(text);
}

Status GioOpener::open_folder(const std::filesystem::path& folder) {
  const auto uri = file_uri_for(folder);
  if (!uri) return std::unexpected(uri.error());
  return open_url(*uri);
}

}  // namespace vmr::app
