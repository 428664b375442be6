// Dragging and maximising the undecorated window from the page's drag
// region, with a real window manager (openbox) and real pointer events
// (xdotool) on the test's X server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_harness.hpp"
// Last: Xlib's macros (Status, None, ...) would clash with the shell's names.
#include "window_manager.hpp"

namespace vmr::app::gui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs a tool to its end while the main loop turns; false when it failed or
// did not end in time (it is then stopped).
bool run_tool(std::vector<std::string> argv, milliseconds limit = seconds(10)) {
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_NONE, &error);
  if (!process) {
    ADD_FAILURE() << argv[0] << ": " << (error ? error->message : "could not start");
    g_clear_error(&error);
    return false;
  }
  bool ended = false;
  g_subprocess_wait_async(
      process, nullptr,
      [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &ended);
  const bool in_time = pump_until([&] { return ended; }, limit);
  if (!in_time) {
    g_subprocess_force_exit(process);
    pump_until([&] { return ended; }, seconds(5));
  }
  const bool ok = in_time && g_subprocess_get_successful(process);
  g_object_unref(process);
  return ok;
}

bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), VMR_XDOTOOL);
  return run_tool(std::move(args));
}

struct Point {
  int x = 0, y = 0;
};

class WindowDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    wm_ = std::make_unique<WindowManager>();
    ASSERT_EQ(wm_->failure(), "");
    g_ = std::make_unique<GuiShell>();
    ASSERT_TRUE(g_->wait_until_shown());
    ASSERT_TRUE(pump_until([this] { return maximized(); }, seconds(10)));
    // A bar that is the drag region, a title inside it, and controls that
    // keep their presses; the page counts the moves and releases it sees.
    ASSERT_EQ(run_js(view(), R"JS(
      document.body.innerHTML = '';
      document.body.style.margin = '0';
      const bar = document.createElement('div');
      bar.setAttribute('data-vmr-drag-region', '');
      bar.style.cssText = 'position:fixed;top:0;left:0;width:900px;height:60px;background:#ddd';
      bar.innerHTML =
        '<span id="title" style="position:absolute;left:400px;top:15px;width:200px;height:30px">t</span>' +
        '<button id="button" style="position:absolute;left:20px;top:10px;width:120px;height:40px">b</button>' +
        '<span id="nodrag" data-vmr-no-drag style="position:absolute;left:200px;top:10px;width:120px;height:40px">n</span>';
      document.body.append(bar);
      // Counted after the shell's own listeners (theirs capture on the
      // document) and shown in the title, which the test reads without
      // running script.
      let moves = 0, releases = 0;
      const show = () => { document.title = moves + ' ' + releases; };
      document.addEventListener('mousemove', () => { moves++; show(); });
      document.addEventListener('mouseup', () => { releases++; show(); });
      show();
      return 'ready';
    )JS"),
              "\"ready\"");
    ASSERT_TRUE(pump_until([this] { return page_counts().first >= 0; }, seconds(10)));
    gtk_window_unmaximize(window());
    ASSERT_TRUE(pump_until([this] { return !maximized(); }, seconds(10)));
    gtk_window_move(window(), 200, 150);
    ASSERT_TRUE(pump_until([this] { return origin().x == 200 && origin().y == 150; }, seconds(10)))
        << origin().x << "," << origin().y;
  }

  void TearDown() override {
    g_.reset();
    wm_.reset();
  }

  GtkWindow* window() { return g_->window->window(); }
  WebKitWebView* view() { return g_->view(); }
  bool maximized() { return gtk_window_is_maximized(window()); }
  Point origin() {
    Point p;
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window()));
    if (w) gdk_window_get_origin(w, &p.x, &p.y);
    return p;
  }
  // The screen point at the middle of a page element.
  Point centre_of(const std::string& id) {
    const std::string text =
        run_js(view(), "const r = document.getElementById('" + id +
                           "').getBoundingClientRect(); return [Math.round(r.x + r.width / 2), "
                           "Math.round(r.y + r.height / 2)];");
    Point p = origin();
    int x = 0, y = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "[%d,%d]", &x, &y), 2) << text;
    return {p.x + x, p.y + y};
  }
  // The page's counts of moves and releases, from its title.
  std::pair<int, int> page_counts() {
    const gchar* title = webkit_web_view_get_title(view());
    int moves = -1, releases = -1;
    if (!title || std::sscanf(title, "%d %d", &moves, &releases) != 2) return {-1, -1};
    return {moves, releases};
  }
  int releases() { return page_counts().second; }
  int page_moves() { return page_counts().first; }
  // Clicks outside the drag region and waits until the page has seen that
  // release: the page's events arrive in order, so whatever the earlier
  // presses asked of the window has reached the shell by then; the window
  // manager gets a moment more.
  void settle() {
    const int before = releases();
    const Point origin_now = origin();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(origin_now.x + 450),
                         std::to_string(origin_now.y + 300), "click", "1"}));
    ASSERT_TRUE(pump_until([&] { return releases() > before; }, seconds(10)));
    pump_for(milliseconds(500));
  }
  bool double_click(Point at) {
    return xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click",
                    "--repeat", "2", "--delay", "80", "1"});
  }
  // Presses at `from`, moves a few pixels (past the threshold), waits until
  // the page has seen that move (so that whatever it asks of the window has
  // reached the shell), moves on in steps to (dx, dy) and releases.
  void drag(Point from, int dx, int dy) {
    ASSERT_TRUE(xdotool(
        {"mousemove", "--sync", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"}));
    const int moves = page_moves();
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(from.x + 8), std::to_string(from.y + 6)}));
    ASSERT_TRUE(pump_until([&] { return page_moves() > moves; }, seconds(10)));
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
      ASSERT_TRUE(xdotool({"mousemove", std::to_string(from.x + 8 + (dx - 8) * i / kSteps),
                           std::to_string(from.y + 6 + (dy - 6) * i / kSteps)}));
      pump_for(milliseconds(50));
    }
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
  }

  std::unique_ptr<WindowManager> wm_;
  std::unique_ptr<GuiShell> g_;
};

TEST_F(WindowDrag, DragInsideTheRegionMovesTheWindow) {
  const Point start = origin();
  drag(centre_of("title"), 150, 100);
  // The move starts a few pixels into the drag, so the window moves by a
  // little less than the pointer did.
  ASSERT_TRUE(pump_until([&] { return origin().x - start.x >= 100 && origin().y - start.y >= 60; },
                         seconds(10)))
      << "moved by " << origin().x - start.x << "," << origin().y - start.y;
  EXPECT_LE(origin().x - start.x, 150);
  EXPECT_LE(origin().y - start.y, 100);
  EXPECT_FALSE(maximized());
}

TEST_F(WindowDrag, DoubleClickTogglesMaximisedOnce) {
  ASSERT_TRUE(double_click(centre_of("title")));
  ASSERT_TRUE(pump_until([this] { return maximized(); }, seconds(10)));
  settle();
  EXPECT_TRUE(maximized());  // one toggle for the pair, not one a press
  // Elsewhere on the title, so that the presses are not counted on from the
  // first pair.
  Point again = centre_of("title");
  again.x -= 40;
  ASSERT_TRUE(double_click(again));
  ASSERT_TRUE(pump_until([this] { return !maximized(); }, seconds(10)));
}

TEST_F(WindowDrag, ControlsAndSinglePressesLeaveTheWindowAlone) {
  const Point start = origin();
  // A press and release without moving.
  const Point title = centre_of("title");
  ASSERT_TRUE(xdotool(
      {"mousemove", "--sync", std::to_string(title.x), std::to_string(title.y), "click", "1"}));
  settle();
  // Double clicks on a button and on an element marked as no drag, and drags
  // that start on them.
  for (const char* id : {"button", "nodrag"}) {
    ASSERT_TRUE(double_click(centre_of(id)));
    settle();
    EXPECT_FALSE(maximized()) << id;
    drag(centre_of(id), 120, 80);
    settle();
    EXPECT_EQ(origin().x, start.x) << id;
    EXPECT_EQ(origin().y, start.y) << id;
  }
  EXPECT_FALSE(maximized());
}

}  // namespace
}  // namespace vmr::app::gui
