#pragma once
// The two schemes of the web context: vmr-app serves the embedded front end
// on the main thread, and takes the page's command messages posted to
// kInvokePath (web_bridge.hpp), finishing each on the main thread; vmr-asset checks the Origin at once and serves fonts
// from the task runtime, finishing each request on the main thread. Both are
// secure and CORS-enabled.
#include <webkit2/webkit2.h>

#include "vmr/app/app_context.hpp"
#include "vmr/app/shell.hpp"
#include "web_bridge.hpp"

namespace vmr::app {

struct SchemeHooks {
  Shell* shell = nullptr;
  const AssetTable* assets = nullptr;
  BridgeHooks* bridge = nullptr;
};

// `hooks` must outlive the context.
void register_uri_schemes(WebKitWebContext* context, SchemeHooks* hooks);

}  // namespace vmr::app
