#pragma once
// The one GtkWindow with its one WebKitWebView: a web context with its own
// data manager under EBWebView, the two schemes, the bridge and the bootstrap
// as top-frame scripts, the navigation policy, the window hooks, and the
// window operations the shell hands to the commands.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "uri_schemes.hpp"
#include "vmr/app/setup.hpp"
#include "web_bridge.hpp"

namespace vmr::app {

class GtkWindowOps final : public WindowOps {
 public:
  explicit GtkWindowOps(GtkWindow* window) : window_(window) {}
  Status maximize() override;
  Status unmaximize() override;
  bool is_maximized() override;
  Status minimize() override;
  Status unminimize() override;
  Status show() override;
  Status focus() override;
  Status close() override;

 private:
  GtkWindow* window_;
};

struct MainWindowOptions {
  GtkApplication* application = nullptr;
  const AssetTable* assets = nullptr;
  const CommandHandlers* handlers = nullptr;
  bool automation = false;
};

// A drop on the web view whose text/uri-list the shell has asked for.
struct FileDropState {
  Shell* shell = nullptr;
  bool pending = false;
};

class MainWindow {
 public:
  MainWindow(Shell& shell, const MainWindowConfig& config, const MainWindowOptions& options);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  WindowOps& ops() { return *ops_; }
  EventSink& events() { return *events_; }
  const BridgeHooks& bridge() const { return bridge_; }

 private:
  Shell& shell_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<GtkWindowOps> ops_;
  std::unique_ptr<WebViewEventSink> events_;
  BridgeHooks bridge_;
  SchemeHooks schemes_;
  FileDropState drop_;
};

}  // namespace vmr::app
