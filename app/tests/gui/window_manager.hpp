#pragma once
// A small window manager that follows the desktop hints (openbox), started
// on the test's X server for tests whose window must really be maximised or
// moved. Include it after the shell's headers: Xlib's macros (Status, None,
// ...) would clash with the shell's names.
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "gui_harness.hpp"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vmr::app::gui {

// Whether a window manager that follows the desktop hints runs on the display.
inline bool window_manager_running() {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

// Starts openbox and waits until it manages the display; stops it at the end.
class WindowManager {
 public:
  WindowManager() {
    GError* error = nullptr;
    process_ = g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                              G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                &error, VMR_OPENBOX, "--sm-disable", nullptr);
    if (!process_) {
      failure_ = error ? error->message : "openbox did not start";
      g_clear_error(&error);
    } else if (!pump_until(window_manager_running, std::chrono::seconds(20))) {
      failure_ = "no window manager came up";
    }
  }
  ~WindowManager() {
    if (!process_) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Empty when the manager runs.
  const std::string& failure() const { return failure_; }

 private:
  GSubprocess* process_ = nullptr;
  std::string failure_;
};

}  // namespace vmr::app::gui
