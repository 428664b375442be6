// The real window under Xvfb: the bridge, the bootstrap, events, showing,
// the close question, fonts through vmr-asset and the refusal of foreign
// pages.
#include <gtest/gtest.h>

#include "gui_harness.hpp"
#include "vmr/app/font_assets.hpp"
#include "vmr/app/second_instance.hpp"
#include "vmr/app/window_hooks.hpp"
#include "web_bridge.hpp"

namespace vmr::app::gui {
namespace {

namespace fs = std::filesystem;

// Starts GTK once, before the first test of the program. gtk_init_check reports a missing display
// by returning false where gtk_init would end the process, and a fatal failure in an environment's
// SetUp keeps googletest from running the tests, so none of them touches GTK uninitialised.
class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};
// The variable exists only so that the registration runs during static initialisation, ahead of
// RUN_ALL_TESTS. googletest takes ownership of the environment and deletes it.
const auto* const kGtk = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

// Gives null while no message dialog is up, so tests can poll it inside pump_until and can also
// use it to assert that nothing was asked.
GtkMessageDialog* find_question() {
  GtkWidget* found = find_toplevel(GTK_TYPE_MESSAGE_DIALOG);
  return found ? GTK_MESSAGE_DIALOG(found) : nullptr;
}

// A response without a widget, a widget that is no button and a button without a label all give an
// empty string. The caller's comparison then fails with a readable difference, and std::string is
// not built from a null pointer.
std::string response_label(GtkMessageDialog* question, gint response) {
  GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(question), response);
  const gchar* text = b && GTK_IS_BUTTON(b) ? gtk_button_get_label(GTK_BUTTON(b)) : nullptr;
  return std::string(text ? text : "");
}

TEST(WindowGui, HiddenUntilLoadedThenShownUndecoratedWithMinimumSize) {
  GuiShell g;
  RecordingWindow spy;
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(g.window->window())));
  ASSERT_TRUE(g.wait_until_shown());
  GtkWindow* window = g.window->window();
  EXPECT_FALSE(gtk_window_get_decorated(window));
  EXPECT_STREQ(gtk_window_get_title(window), "Velmora");
  // A maximised window would not take the requested size. The request of 300 by 200 lies under
  // both minimums, so the size read back shows the limit at work.
  gtk_window_unmaximize(window);
  gtk_window_resize(window, 300, 200);
  // The resize is a request to the X server; the new size can be read only after the main loop has
  // handled the reply.
  pump_for(std::chrono::milliseconds(300));
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_GE(width, 1024);
  EXPECT_GE(height, 700);
}

TEST(WindowGui, PageLoadHookMaximisesShowsAndFocusesOnce) {
  GuiShell g;
  RecordingWindow spy;
  g.shell.main_window = &spy;  // the first load has not finished yet
  ASSERT_TRUE(pump_until([&] { return g.shell.main_page_loaded.load(); }));
  // The whole list is compared, so both the order and the absence of other calls count: the window
  // is maximised before it is shown, and focused only once visible.
  EXPECT_EQ(spy.operations(), (std::vector<std::string>{"maximize", "show", "focus"}));
  // A reload finishes a second load in the same view. The hook must not act again, or a reload
  // would maximise a window the user had since resized and take the focus.
  webkit_web_view_reload(g.view());
  // Nothing signals that an action did not happen, so the test waits a fixed time and then counts:
  // still the three calls of the first load.
  pump_for(std::chrono::milliseconds(500));
  EXPECT_EQ(spy.operations().size(), 3u);
  // The spy is declared after the shell and so is destroyed before it. Putting the real window
  // back keeps the shell from holding a dangling pointer while it is torn down.
  g.shell.main_window = &g.window->ops();
}

TEST(WindowGui, BridgeResolvesWithJsonAndRejectsWithAString) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  // The script message and the message posted as bytes answer alike.
  for (const std::string road :
       {"(c, a) => window.__VMR_SHELL__.invoke(c, a)",
        "(c, a) => window.__VMR_SHELL__.invokeMessage("
        "new TextEncoder().encode(JSON.stringify({cmd: c, args: a})))"}) {
    SCOPED_TRACE(road);
    const std::string call = "const call = " + road + "; ";
    // The first road leaves the flag true. Without this reset the second round would pass even if
    // its command never ran.
    g.shell.state->dirty.store(false);
    // run_js hands back the script's result as JSON text, so objects, quoted strings and bare
    // numbers or booleans are compared in that form throughout these tests.
    EXPECT_EQ(run_js(g.view(), call + "return await call('vmr_set_dirty', {dirty: true});"),
              R"({"success":true})");
    EXPECT_TRUE(g.shell.state->dirty.load());
    // The config goes in with b before a and comes back with a first: the answer's keys are sorted
    // at both levels, the null is kept, and the Hebrew letter comes back unescaped.
    EXPECT_EQ(run_js(g.view(), call +
                                   "return await call('vmr_configure_heading_numbering', "
                                   "{config: {b: [1, 'א'], a: null}});"),
              R"({"config":{"a":null,"b":[1,"א"]},"success":true})");
    // The page gets a plain string, not an Error object. Putting typeof in front of the text
    // proves it, since an Error would start with "object: ".
    EXPECT_EQ(run_js(g.view(), call +
                                   "try { await call('vmr_set_dirty', {}); return 'resolved'; }"
                                   " catch (e) { return typeof e + ': ' + e; }"),
              "\"string: invalid args `dirty` for command `vmr_set_dirty`: command vmr_set_dirty "
              "missing required key dirty\"");
    EXPECT_EQ(run_js(g.view(), call + "try { await call('vmr_nope', {}); } catch (e) { return e; }"),
              "\"Command vmr_nope not found\"");
    // An asynchronous command answers from the runtime on the main thread.
    EXPECT_EQ(run_js(g.view(), call +
                                   "const f = await call('vmr_list_system_fonts', {});"
                                   " return Array.isArray(f);"),
              "true");
  }
}

TEST(WindowGui, BootstrapExistsBeforeThePagesFirstScript) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  // getAttribute returns a string, hence the inner quotes around the expected value; the count
  // further down is a number and has none.
  EXPECT_EQ(run_js(g.view(),
                   "return document.getElementById('status').getAttribute('data-capabilities');"),
            "\"57\"");
  EXPECT_EQ(run_js(g.view(), "return window.__VMR_BOOTSTRAP__.platform;"), "\"shell\"");
  EXPECT_EQ(run_js(g.view(), "return performance.getEntriesByName('vmr-ui-built').length;"), "1");
}

TEST(WindowGui, EventsReachListenersUntilRemoved) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  // Each run_js call is a script of its own, so the list and the remover are kept on window for
  // the later calls. listen resolves to the function that removes the listener.
  EXPECT_EQ(
      run_js(g.view(),
             "window.got = []; window.off = await window.__VMR_SHELL__.listen('vmr:open-file',"
             " p => window.got.push(p)); return typeof window.off;"),
      "\"function\"");
  testing::TempDir other;
  // The relative argument is resolved against the second instance's working directory, not this
  // process's: "rel/book.vmr" arrives as the temporary directory followed by rel/book.vmr. The
  // file is not created here, so the path is passed on without it existing.
  on_second_instance(g.shell, std::vector<std::string>{"velmora", "rel/book.vmr"}, other.path);
  const std::string expected = "[" + answer_string((other.path / "rel/book.vmr").string()) + "]";
  // The event reaches the page asynchronously, so the list is polled until it holds exactly the
  // one path.
  ASSERT_TRUE(pump_until([&] { return run_js(g.view(), "return window.got;") == expected; }));
  run_js(g.view(), "window.off(); return 0;");
  // The payload is already JSON text, which is why the path carries its own quotes. A listener
  // still registered would add it as a second entry.
  g.shell.events->emit("vmr:open-file", "\"/second.vmr\"");
  pump_for(std::chrono::milliseconds(300));
  EXPECT_EQ(run_js(g.view(), "return window.got;"), expected);
}

TEST(WindowGui, CloseQuestionGuardsUnsavedChanges) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  g.shell.state->dirty.store(true);
  // True means that the close request was taken, not that the window is gone: with unsaved changes
  // the outcome waits for the question's answer.
  ASSERT_TRUE(g.shell.main_window->close());
  GtkMessageDialog* question = nullptr;
  ASSERT_TRUE(pump_until([&] { return (question = find_question()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(question)), "Velmora");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(question)), g.window->window());
  // The buttons say the words the text asks for, whatever the locale.
  EXPECT_EQ(response_label(question, GTK_RESPONSE_YES), "כן");
  EXPECT_EQ(response_label(question, GTK_RESPONSE_NO), "לא");
  // g_object_get returns a newly allocated copy of the string property, which the caller must
  // release with g_free.
  gchar* text = nullptr;
  g_object_get(question, "text", &text, nullptr);
  EXPECT_EQ(std::string(text ? text : ""), kCloseQuestionText);
  g_free(text);
  // Answering no must leave both the window and the unsaved mark as they were; the wait gives a
  // wrong close time to show itself.
  gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_NO);
  pump_for(std::chrono::milliseconds(300));
  ASSERT_NE(g.shell.main_window, nullptr);
  EXPECT_TRUE(g.shell.state->dirty.load());

  // Closing again must ask again: the earlier no is not remembered, and yes now has to close the
  // window and clear the mark.
  ASSERT_TRUE(g.shell.main_window->close());
  ASSERT_TRUE(pump_until([&] { return (question = find_question()) != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_YES);
  ASSERT_TRUE(pump_until([&] { return g.shell.main_window == nullptr; }));
  EXPECT_FALSE(g.shell.state->dirty.load());
}

// The page's confirm() is the shell's own box over the main window, titled
// with the program's name, its buttons in the interface language wherever
// that comes from; the page's script goes on with the answer.
TEST(WindowGui, PageConfirmIsTheShellsOwnQuestion) {
  // kept is the language stored in the settings and install the one recorded at installation;
  // nullopt leaves that source unset. ok and cancel are the labels expected on the yes and no
  // responses.
  struct Case {
    const char* name;
    std::optional<std::string> kept, install;
    const char *ok, *cancel;
  };
  // The rows fix the order of choice: a known kept value wins, then the installed language, then
  // Hebrew. With "fr" kept and "en" installed, "fr" is passed over and the buttons read OK and
  // Cancel.
  const Case cases[] = {
      {"nothing chosen: Hebrew", std::nullopt, std::nullopt, "אישור", "ביטול"},
      {"kept English", "en", std::nullopt, "OK", "Cancel"},
      {"kept Hebrew over the registry's English", "he", "en", "אישור", "ביטול"},
      {"the registry's English", std::nullopt, "en", "OK", "Cancel"},
      {"an unknown kept value falls back to the registry", "fr", "en", "OK", "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh shell, so a language kept by one row cannot reach the next.
    GuiShell g;
    ASSERT_TRUE(g.wait_until_shown());
    if (c.kept) (*g.shell.state->settings.lock())->values[std::string(kInterfaceLanguageSetting)] = *c.kept;
    // Both sources are set after the window is up, so the labels asserted below also show that the
    // language is not fixed at start.
    g.shell.state->install_language = c.install;
    for (const bool accept : {true, false}) {
      // confirm() blocks the script until the dialog is answered, so the script is only started
      // here. Waiting for its result with run_js would leave no chance to press a button.
      const auto asked = start_js(
          g.view(), "return window.confirm('ישנם שינויים שלא נשמרו.\\nלהמשיך?');");
      GtkMessageDialog* question = nullptr;
      ASSERT_TRUE(pump_until([&] { return (question = find_question()) != nullptr; }));
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(question)), "Velmora");
      EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(question)), g.window->window());
      EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(question)));
      EXPECT_EQ(response_label(question, GTK_RESPONSE_YES), c.ok);
      EXPECT_EQ(response_label(question, GTK_RESPONSE_NO), c.cancel);
      gchar* text = nullptr;
      g_object_get(question, "text", &text, nullptr);
      EXPECT_EQ(std::string(text ? text : ""), "ישנם שינויים שלא נשמרו.\nלהמשיך?");
      g_free(text);
      // The script waits for the answer.
      pump_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(asked->done);
      gtk_dialog_response(GTK_DIALOG(question), accept ? GTK_RESPONSE_YES : GTK_RESPONSE_NO);
      ASSERT_TRUE(pump_until([&] { return asked->done; }));
      EXPECT_EQ(asked->text, accept ? "true" : "false");
    }
    // Closed without a button: not confirmed.
    const auto asked = start_js(g.view(), "return window.confirm('x');");
    GtkMessageDialog* question = nullptr;
    ASSERT_TRUE(pump_until([&] { return (question = find_question()) != nullptr; }));
    // GTK sends this response when a dialog is closed through its window frame. It is neither yes
    // nor no and has to count as a refusal.
    gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_DELETE_EVENT);
    ASSERT_TRUE(pump_until([&] { return asked->done; }));
    EXPECT_EQ(asked->text, "false");
  }
}

TEST(WindowGui, CleanCloseClosesAtOnce) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  // Nothing here marks the document as changed, so this relies on the flag starting out false.
  ASSERT_TRUE(g.shell.main_window->close());
  ASSERT_TRUE(pump_until([&] { return g.shell.main_window == nullptr; }));
  EXPECT_EQ(find_question(), nullptr);
}

TEST(WindowGui, PageLoadsAUserFontThroughItsAssetUrl) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  const fs::path fonts = g.shell.state->fonts_dir;
  fs::create_directories(fonts);
  fs::copy_file(fs::path(VMR_SOURCE_DIR) / "assets/fonts/DavidLibre-Regular.ttf",
                fonts / "David Libre.ttf");
  // The file name holds a space, so the test also covers the way the name is encoded in the URL
  // and decoded again when the font is served.
  const std::string url = font_asset_url("David Libre.ttf");
  // load() resolves only once the bytes were fetched and parsed as a font, so "loaded" covers the
  // whole way from the fonts directory to the page.
  EXPECT_EQ(run_js(g.view(), "const face = new FontFace('UserFont', 'url(\"" + url +
                                 "\")'); await face.load(); return face.status;"),
            "\"loaded\"");
  // load() rejects for a file that is not there. The script swallows the rejection and reads the
  // status, which must have settled on "error" and not stayed at "loading".
  EXPECT_EQ(run_js(g.view(),
                   "const face = new FontFace('Missing', 'url(\"" + font_asset_url("missing.ttf") +
                       "\")'); try { await face.load(); } catch (e) {} return face.status;"),
            "\"error\"");
}

TEST(WindowGui, PostedMessagesWithoutTheBridgesKeyAreRefused) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  g.shell.state->dirty.store(false);
  // Scripts of the page other than the bridge's, a worker's among them (plugins
  // run in workers), post without the key or with a guessed one.
  const std::string post = R"JS(
    const post = (headers) => fetch('vmr-app://localhost/__vmr-invoke', {method: 'POST', headers,
        body: JSON.stringify({cmd: 'vmr_set_dirty', args: {dirty: true}})})
      .then((r) => r.text()).then((t) => (t.charAt(0) === '1' ? 'ran' : t.slice(1)), () => 'failed');
  )JS";
  // The reply's first character tells success ('1') from refusal and the rest is the text, so the
  // script strips it. A failed fetch would give 'failed'; the exact refusal text therefore proves
  // that the host answered, both without the header and with a wrong value.
  for (const std::string headers : {"{}", "{'X-Vmr-Invoke-Key': 'guessed'}"}) {
    SCOPED_TRACE(headers);
    EXPECT_EQ(run_js(g.view(), post + "return await post(" + headers + ");"),
              "\"Commands are accepted only from the program's own page\"");
  }
  // The reply alone would not show that the command was held back; the untouched flag does.
  EXPECT_FALSE(g.shell.state->dirty.load());
}

TEST(WindowGui, PostedBytesThatAreNoMessageAreRefused) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  g.shell.state->dirty.store(false);
  // Bytes, unlike a script message's text, can be no UTF-8 at all; the whole
  // body reaches the reader, to its last byte.
  const struct {
    // A JavaScript expression that builds the body. In the first case eight bytes, {"cmd":",
    // precede 0xff, hence column 9. The second is a complete, valid command of 45 bytes followed
    // by a NUL: a reader that stopped at the NUL would run it, while the right one complains at
    // column 46.
    const char* bytes;
    const char* refusal;
  } cases[] = {
      {"new Uint8Array([0x7b, 0x22, 0x63, 0x6d, 0x64, 0x22, 0x3a, 0x22, 0xff, 0x22, 0x7d])",
       "Malformed bridge message: invalid unicode code point at line 1 column 9"},
      {"new TextEncoder().encode('{\"cmd\":\"vmr_set_dirty\",\"args\":{\"dirty\":true}}\\u0000')",
       "Malformed bridge message: trailing characters at line 1 column 46"},
      {"new TextEncoder().encode('{\"cmd\":')",
       "Malformed bridge message: EOF while parsing a value at line 1 column 7"},
      {"new Uint8Array(0)",
       "Malformed bridge message: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The bridge's own function is used, so the key is in order and each refusal comes from
    // reading the bytes.
    EXPECT_EQ(run_js(g.view(), std::string("try { await window.__VMR_SHELL__.invokeMessage(") +
                                   c.bytes + "); return 'ran'; } catch (e) { return e; }"),
              "\"" + std::string(c.refusal) + "\"");
  }
  EXPECT_FALSE(g.shell.state->dirty.load());
}

// A body over the bound is refused with the bound's text before it is read:
// by the bridge, before it leaves the page, and by the host at its declared
// length. A length that declares nothing leaves the read to its own bound.
TEST(WindowGui, APostedBodyOverTheLimitIsRefusedUnread) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  g.shell.state->dirty.store(false);
  const std::string too_large = "\"Command message exceeds the 512 MiB limit\"";
  // One byte past the bound, the smallest size that must be refused.
  const std::string over = std::to_string(kMaxCommandMessageBytes + 1);
  // The array is all zero bytes, which are no JSON. Getting the limit's text and not a
  // malformed-message error shows that the size is checked before the content is parsed.
  EXPECT_EQ(run_js(g.view(), "try { await window.__VMR_SHELL__.invokeMessage(new Uint8Array(" +
                                 over + ")); return 'ran'; } catch (e) { return e; }"),
            too_large);
  // The bridge's own key, as only its script holds it, on a message that
  // declares more than it carries.
  const std::string post =
      "const post = (length) => fetch('vmr-app://localhost/__vmr-invoke', {method: 'POST',"
      " headers: {'X-Vmr-Invoke-Key': '" + g.window->bridge().invoke_key +
      "', 'X-Vmr-Body-Length': length}, body: JSON.stringify({cmd: 'vmr_set_dirty',"
      " args: {dirty: true}})}).then((r) => r.text()).then((t) => (t.charAt(0) === '1' ? 'ran'"
      " : t.slice(1)));";
  // The body itself is short and valid, so only the declared length can cause this refusal.
  EXPECT_EQ(run_js(g.view(), post + "return await post('" + over + "');"), too_large);
  EXPECT_FALSE(g.shell.state->dirty.load());
  // "many" is no number, so it declares nothing. The short body is then read in full and the
  // command runs, which the flag confirms.
  EXPECT_EQ(run_js(g.view(), post + "return await post('many');"), "\"ran\"");
  EXPECT_TRUE(g.shell.state->dirty.load());
}

// Shows a page of another origin in `view`; false when it never loaded.
bool show_foreign_page(WebKitWebView* view) {
  // The signal handler writes to this local through its address, so the handler must be
  // disconnected before the function returns; a later load would otherwise write into a dead stack
  // frame.
  bool loaded = false;
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer flag) {
                     // The lambda captures nothing, so the unary plus can turn it into the plain
                     // function pointer that GObject needs; the flag travels as user data.
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &loaded);
  // The base address gives the inline page its foreign origin without any network access; names
  // under .invalid do not resolve.
  webkit_web_view_load_html(view, "<p>elsewhere</p>", "https://example.invalid/");
  const bool shown = pump_until([&] { return loaded; });
  g_signal_handlers_disconnect_by_data(view, &loaded);
  return shown;
}

TEST(WindowGui, ForeignPageCannotRunCommands) {
  GuiShell g;
  ASSERT_TRUE(g.wait_until_shown());
  // A second view with the same bridge, showing a page of another origin.
  BridgeHooks hooks{&g.shell, &program_command_handlers(), &g.poster, {}, {}, {}};
  WebKitWebView* foreign = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // A new widget starts with a floating reference. Sinking it makes the test the owner, since no
  // container takes the view, and the unref at the end releases it.
  g_object_ref_sink(foreign);
  // The bridge goes in before the page loads so that its script is present there. The hooks are
  // handed over by address and stay in scope until after the view is released.
  install_bridge(foreign, &hooks);
  ASSERT_TRUE(show_foreign_page(foreign));
  // The refusal text can only come back if the bridge's script is in the foreign page, so it is
  // the page's origin, not an absent bridge, that stops the command.
  EXPECT_EQ(run_js(foreign,
                   "try { await window.__VMR_SHELL__.invoke('vmr_set_dirty', {dirty: true});"
                   " return 'ran'; } catch (e) { return e; }"),
            "\"Commands are accepted only from the program's own page\"");
  EXPECT_FALSE(g.shell.state->dirty.load());
  g_object_unref(foreign);

  // A page of another origin in the program's own web context, where the
  // page's scheme answers, posts a command message to it.
  WebKitWebView* beside = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(g.view()), nullptr));
  g_object_ref_sink(beside);
  ASSERT_TRUE(show_foreign_page(beside));
  // With no-cors the page cannot read the reply, and the script returns 'sent' whether or not the
  // fetch fails. Whether the command ran shows only in the flag, checked after a pause long enough
  // for it to have taken effect.
  EXPECT_EQ(run_js(beside,
                   "try { await fetch('vmr-app://localhost/__vmr-invoke', {method: 'POST',"
                   " mode: 'no-cors', body: JSON.stringify({cmd: 'vmr_set_dirty', args: {dirty: "
                   "true}})}); } catch (e) {} return 'sent';"),
            "\"sent\"");
  pump_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(g.shell.state->dirty.load());
  g_object_unref(beside);

  // The main view itself never leaves our own page.
  webkit_web_view_load_uri(g.view(), "https://example.invalid/");
  // The navigation is asked for by the program itself, not by a script. After the wait the view
  // must still show its own page.
  pump_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(is_own_page(g.view()));
}

}  // namespace
}  // namespace vmr::app::gui
