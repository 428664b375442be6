#pragma once
// The real window in-process: a shell set up with the GTK platform, the main
// loop run until a condition holds, and scripts run in the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../shell_fixture.hpp"
#include "gtk_services.hpp"
#include "main_window.hpp"

namespace vmr::app::gui {

// Runs the main loop until `done` holds or the time is up.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// The visible top-level window of the given type (the last one listed), or
// null.
inline GtkWidget* find_toplevel(GType type) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, type) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

inline void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

// The answer of a script started in the page, once it is done.
struct JsResult {
  bool done = false;
  std::string text;
};

// Starts an async function body in the page without waiting for it; its
// value arrives as its JSON text (JSON.stringify of the returned value), or
// "!" and the exception text.
inline std::shared_ptr<JsResult> start_js(WebKitWebView* view, const std::string& body) {
  auto result = std::make_shared<JsResult>();
  const std::string wrapped = "try { return JSON.stringify(await (async () => {" + body +
                              "})()); } catch (e) { return '!' + String(e); }";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr, nullptr,
      nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<JsResult>> held(static_cast<std::shared_ptr<JsResult>*>(data));
        JsResult& r = **held;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), res, &error);
        if (value) {
          gchar* s = jsc_value_to_string(value);
          r.text = s ? s : "";
          g_free(s);
          g_object_unref(value);
        } else {
          r.text = std::string("!!") + (error ? error->message : "failed");
          g_clear_error(&error);
        }
        r.done = true;
      },
      new std::shared_ptr<JsResult>(result));
  return result;
}

// The value of an async function body run in the page (as start_js gives it).
inline std::string run_js(WebKitWebView* view, const std::string& body) {
  const auto result = start_js(view, body);
  pump_until([&] { return result->done; });
  return result->text;
}

struct GuiShell {
  testing::TempDir dir;
  Shell shell;
  GlibMainThreadPoster poster;
  DialogOwner owner = [this]() -> GtkWindow* {
    return shell.main_window && window ? window->window() : nullptr;
  };
  GtkMessageDialogService dialogs{poster, owner};
  GtkFileDialogService file_dialogs{poster, owner};
  RecordingOpener opener;
  testing::BufferTrace trace;
  FixedKnownFolders known;
  FixedRegistryRoot user_registry, machine_registry;
  std::unique_ptr<MainWindow> window;
  bool loaded = false;

  GuiShell() {
    known.temp = dir.path / "tmp";
    known.documents = dir.path / "Documents";
    std::filesystem::create_directories(known.temp);
    shell.trace_out = &trace;
    shell.main_thread = &poster;
    shell.dialog = &dialogs;
    shell.file_dialogs = &file_dialogs;
    shell.opener = &opener;
    shell.quit = [](int) {};
    SetupInputs in;
    in.args = {"velmora"};
    in.env = fixed_environment({{"VMR_USER_DATA_DIR", (dir.path / "data").string()}});
    in.registry = {&user_registry, &machine_registry};
    in.known = &known;
    const auto done =
        setup_app(shell, std::move(in), [this](const MainWindowConfig& config) -> Status {
          window =
              std::make_unique<MainWindow>(shell, config,
                                           MainWindowOptions{nullptr, &placeholder_asset_table(),
                                                             &program_command_handlers(), false});
          return {};
        });
    if (!done) throw std::runtime_error(done.error());
  }

  ~GuiShell() {
    if (shell.main_window) gtk_widget_destroy(GTK_WIDGET(window->window()));
    pump_for(std::chrono::milliseconds(50));
  }

  bool wait_until_shown() {
    return pump_until([this] {
      return shell.main_page_loaded.load() && gtk_widget_get_visible(GTK_WIDGET(window->window()));
    });
  }
  WebKitWebView* view() { return window->view(); }
};

}  // namespace vmr::app::gui
