#pragma once
// The page's bridge to the host: window.__VMR_SHELL__ with invoke(command,
// args) and listen(event, handler), carried by a WebKit script message
// handler with reply; invokeMessage(bytes), the same message as UTF-8 bytes
// posted to the page's own scheme (kInvokePath), for the calls that carry a
// whole document; events back through script evaluation; the drag region
// through an internal message outside the command table. Messages from any
// page but our own are refused.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "vmr/app/dispatcher.hpp"
#include "vmr/app/platform.hpp"

namespace vmr::app {

inline constexpr std::string_view kShellPageRoot = "vmr-app://localhost/";
inline constexpr std::string_view kShellPageOrigin = "vmr-app://localhost";
// Where invokeMessage posts its bytes (the bridge script names it too), with
// the view's invoke key in this header.
inline constexpr std::string_view kInvokePath = "/__vmr-invoke";
inline constexpr const char* kInvokeKeyHeader = "X-Vmr-Invoke-Key";
// The body's length in bytes as the bridge script declares it (WebKit passes
// no Content-Length to a scheme's handler).
inline constexpr const char* kBodyLengthHeader = "X-Vmr-Body-Length";
// The refusal of a message over kMaxCommandMessageBytes, on either carrier.
std::string command_message_too_large_text();
// The attribute that marks the page's own title bar as the window's handle.
inline constexpr std::string_view kDragRegionAttribute = "data-vmr-drag-region";

struct BridgeHooks {
  Shell* shell = nullptr;
  const CommandHandlers* handlers = nullptr;
  MainThreadPoster* main_thread = nullptr;
  // A random key made when the bridge is installed, which only the bridge
  // script's closure holds: a posted message must carry it, so that a worker
  // of the page (plugins run in workers, some with network access) or any
  // other script without the bridge cannot run commands.
  std::string invoke_key;
  // The page asks to move or toggle the maximised state of its window.
  std::function<void(WebKitWebView*)> begin_move;
  std::function<void(WebKitWebView*)> toggle_maximized;
};

// The bridge's own script, added before any other initialisation script.
std::string_view bridge_script();

// Adds the bridge script and the message handlers to the view's own content
// manager (one per view); `hooks` must outlive the view.
void install_bridge(WebKitWebView* view, BridgeHooks* hooks);

// True when the view's current address is our own page.
bool is_own_page(WebKitWebView* view);

// Runs one message of `view`'s page, {"cmd": NAME, "args": VALUE} as JSON
// text, as a command; `answer` gets the outcome (ok, and the answer's JSON
// text or the error text) once, on any thread.
void run_page_message(BridgeHooks& hooks, WebKitWebView* view, std::string_view text,
                      std::function<void(bool, std::string)> answer);

// Sends events to one view, on the main thread.
class WebViewEventSink final : public EventSink {
 public:
  WebViewEventSink(WebKitWebView* view, MainThreadPoster& main_thread)
      : view_(view), main_thread_(main_thread) {}
  void emit(std::string_view event, std::string_view payload_json) override;

 private:
  WebKitWebView* view_;
  MainThreadPoster& main_thread_;
};

}  // namespace vmr::app
