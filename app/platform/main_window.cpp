/*
 * Builds the window and its web view in one constructor and routes their signals to the shell:
 * navigation, finished loads, closing, confirm() and file drops. The callbacks hold bare pointers
 * to the Shell and to members of MainWindow, so both have to stay in place as long as the view and
 * its context live. In return the shell borrows the window operations and the event sink until the
 * window is destroyed. Schemes, bridge, scripts and signal handlers are set up first and the page
 * is loaded last, so its first request finds them ready.
 */
#include "main_window.hpp"

#include <string>

#include "gtk_services.hpp"
#include "vmr/app/file_drop.hpp"
#include "vmr/app/window_hooks.hpp"

namespace vmr::app {

namespace {

// Schemes compare without regard to ASCII case; the size test comes first to keep the comparison
// inside the view, which need not end in a null byte.
bool opens_outside(std::string_view uri) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"})
    if (uri.size() >= scheme.size() &&
        g_ascii_strncasecmp(uri.data(), scheme.data(), scheme.size()) == 0)
      return true;
  return false;
}

// The main frame stays on our own page; a link meant for a new window, or
// clicked with Ctrl or Shift, goes to the desktop's handler when it is a web,
// mail or phone address; everything else is ignored.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Only the two navigation kinds carry an action, so the cast holds once responses have been left
  // to WebKit above.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri =
      webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool link =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const bool modified = link && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  // A plain click on a web address outside kShellPageRoot fails this test and the next and is
  // ignored, while a Ctrl-click on it reaches the opener.
  if ((new_window || modified) && opens_outside(uri)) {
    if (shell->opener) (void)shell->opener->open_url(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!new_window && std::string_view(uri).starts_with(kShellPageRoot)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) on_main_page_load(*static_cast<Shell*>(data));
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  // TRUE keeps the window; FALSE lets GTK destroy it, which runs the destroy handler set in the
  // constructor.
  return on_main_close_request(*static_cast<Shell*>(data)) ? TRUE : FALSE;
}

// The page's confirm() is the shell's own question over the main window, in
// the interface language; the page goes on once it is answered (WebKit holds
// the page's script until the dialog is closed). Other script dialogs keep
// WebKit's own.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const PageQuestion question =
      page_confirm_question(*static_cast<Shell*>(data), webkit_script_dialog_get_message(dialog));
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // The answer comes after this handler has returned, so the extra reference keeps the dialog open
  // till then; the lambda sets the result, closes and then releases, in that order.
  webkit_script_dialog_ref(dialog);
  show_question(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                {GTK_MESSAGE_QUESTION, question.title, question.text, question.ok, question.cancel},
                [dialog](bool ok) {
                  webkit_script_dialog_confirm_set_confirmed(dialog, ok);
                  webkit_script_dialog_close(dialog);
                  webkit_script_dialog_unref(dialog);
                });
  return TRUE;
}

// Atoms are interned, so equal names give equal values and the drop handlers can compare them
// directly.
GdkAtom uri_list_target() {
  return gdk_atom_intern_static_string("text/uri-list");
}

// A drop that offers a URI list: the shell asks for the list itself (the
// page's dropped files carry no path). The page still sees the drop.
gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                      gpointer data) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) != uri_list_target()) continue;
    // Raised before the request, so that the flag is up whenever the data arrives.
    static_cast<FileDropState*>(data)->pending = true;
    gtk_drag_get_data(view, context, uri_list_target(), time);
    break;
  }
  return FALSE;
}

// The list asked for at the drop: taken here and kept from the web view,
// which did not ask for it.
void on_drag_data_received(GtkWidget* view, GdkDragContext*, gint, gint,
                           GtkSelectionData* selection, guint, guint, gpointer data) {
  auto* drop = static_cast<FileDropState*>(data);
  // The web view's own requests for drag data raise this signal too; the flag and the target pick
  // out the shell's.
  if (!drop->pending || gtk_selection_data_get_target(selection) != uri_list_target()) return;
  drop->pending = false;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  const guchar* bytes = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  // A failed transfer has no bytes and a negative length; the flag is already down, so the drop
  // just ends.
  if (bytes && length > 0)
    on_file_drop(*drop->shell,
                 std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

void begin_move_drag(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GdkDisplay* display = gtk_widget_get_display(top);
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer || !GTK_IS_WINDOW(top)) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // No button event reaches this function, so button 1, the pointer's present place and
  // GDK_CURRENT_TIME stand in for one.
  gtk_window_begin_move_drag(GTK_WINDOW(top), 1, x, y, GDK_CURRENT_TIME);
}

void toggle_maximized(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(top)) return;
  if (gtk_window_is_maximized(GTK_WINDOW(top)))
    gtk_window_unmaximize(GTK_WINDOW(top));
  else
    gtk_window_maximize(GTK_WINDOW(top));
}

}  // namespace

// GTK returns nothing for such requests, so success here means only that the change was asked for;
// is_maximized can lag behind it.
Status GtkWindowOps::maximize() {
  gtk_window_maximize(window_);
  return {};
}
Status GtkWindowOps::unmaximize() {
  gtk_window_unmaximize(window_);
  return {};
}
bool GtkWindowOps::is_maximized() {
  return gtk_window_is_maximized(window_);
}
Status GtkWindowOps::minimize() {
  gtk_window_iconify(window_);
  return {};
}
Status GtkWindowOps::unminimize() {
  gtk_window_deiconify(window_);
  return {};
}
Status GtkWindowOps::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}
Status GtkWindowOps::focus() {
  gtk_window_present(window_);
  return {};
}
Status GtkWindowOps::close() {
  // Sends a delete-event, so on_main_close_request can still keep the window open.
  gtk_window_close(window_);
  return {};
}

MainWindow::MainWindow(Shell& shell, const MainWindowConfig& config,
                       const MainWindowOptions& options)
    : shell_(shell) {
  const std::string data_dir = config.web_data_dir.string();
  const std::string cache_dir = (config.web_data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  schemes_.shell = &shell;
  schemes_.assets = options.assets;
  // bridge_ gets its fields further down; that is soon enough, as no page loads before the
  // constructor's end.
  schemes_.bridge = &bridge_;
  register_uri_schemes(context, &schemes_);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // The address of view_ is passed, not its value, which is still null here; it is read when a
    // session asks for a view.
    g_signal_connect(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer v) -> WebKitWebView* {
                             // The one view answers every request for a browsing context.
                             return *static_cast<WebKitWebView**>(v);
                           }),
                           view);
        }),
        &view_);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The context and the automation flag can be set only at construction, hence g_object_new. The
  // view takes its own references, and the two unrefs below give up ours.
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(context);

  bridge_.shell = &shell;
  bridge_.handlers = options.handlers;
  bridge_.main_thread = shell.main_thread;
  bridge_.begin_move = begin_move_drag;
  bridge_.toggle_maximized = toggle_maximized;
  install_bridge(view_, &bridge_);
  // Runs in the top frame before the page's own scripts, so it has to be added before the load.
  WebKitUserScript* bootstrap =
      webkit_user_script_new(config.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_),
                                         bootstrap);
  webkit_user_script_unref(bootstrap);

  window_ = GTK_WINDOW(options.application ? gtk_application_window_new(options.application)
                                           : gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  // Without a title bar, moving and maximizing come from the page through the begin_move and
  // toggle_maximized hooks.
  gtk_window_set_decorated(window_, FALSE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Only the view is shown here; the window itself stays hidden for GtkWindowOps::show to reveal.
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &shell);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), &shell);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
  drop_.shell = &shell;
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), &drop_);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), &drop_);

  ops_ = std::make_unique<GtkWindowOps>(window_);
  events_ = std::make_unique<WebViewEventSink>(view_, *shell.main_thread);
  shell.main_window = ops_.get();
  shell.events = events_.get();
  // The shell's two pointers are borrowed from ops_ and events_; they are nulled with the window
  // so that later code finds null and not a dead window.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Shell*>(data)->main_window = nullptr;
                     static_cast<Shell*>(data)->events = nullptr;
                   }),
                   &shell);
  const std::string page = std::string(kShellPageRoot) + config.page;
  webkit_web_view_load_uri(view_, page.c_str());
}

}  // namespace vmr::app
