/*
 * Carries the embedded page's commands to the dispatcher and brings answers and events back.
 * install_bridge fills in the script template and has it injected; each call from the page then
 * arrives as a signal, passes the own-page check in run_page_message and becomes a CommandCall
 * with a Reply. Answers and events are made into text by the thread that produces them, then
 * posted to the main thread, which hands them to WebKit. Window messages take a shorter path: they
 * are acknowledged at once and then call a hook directly. Both signal handlers work on the same
 * BridgeHooks given at installation.
 */
#include "web_bridge.hpp"

#include <sys/random.h>

#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

namespace {

// Replies come back as one string: "1" and the answer's JSON text, or "0"
// and the error text, so that a rejection is always a plain string.
constexpr std::string_view kBridgeScript = R"JS(
(function () {
  if (window.__VMR_SHELL__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var listeners = {};
  function post(name, message) {
    return handlers[name].postMessage(JSON.stringify(message));
  }
  function settle(promise) {
    return new Promise(function (resolve, reject) {
      promise.then(function (reply) {
        var text = String(reply);
        if (text.charAt(0) !== '1') return reject(text.slice(1));
        // An answer that is not JSON (cut short, say) rejects the call: a
        // throw here would leave the caller waiting for ever.
        var value;
        try {
          value = JSON.parse(text.slice(1));
        } catch (error) {
          return reject('Malformed command answer: ' + String(error && error.message !== undefined ? error.message : error));
        }
        resolve(value);
      }, function (error) {
        reject(String(error && error.message !== undefined ? error.message : error));
      });
    });
  }
  function invoke(command, args) {
    return settle(post('vmrInvoke', { cmd: String(command), args: args === undefined ? {} : args }));
  }
  // A script message carries text, which is copied and converted on its way;
  // a request body of bytes is not. Its length goes ahead of it, so that the
  // host can refuse a body over its bound before reading it.
  // One over the host's bound is refused here, so that it is never copied to
  // the host only to be refused there.
  function invokeMessage(bytes) {
    var headers = { 'X-Vmr-Invoke-Key': '@INVOKE_KEY@' };
    var length = bytes && (bytes.byteLength !== undefined ? bytes.byteLength : bytes.size);
    if (typeof length === 'number') {
      if (length > @MAX_MESSAGE_BYTES@) return Promise.reject('@TOO_LARGE_TEXT@');
      headers['X-Vmr-Body-Length'] = String(length);
    }
    return settle(fetch('vmr-app://localhost/__vmr-invoke', {
      method: 'POST', body: bytes, cache: 'no-store', headers: headers
    })
      .then(function (response) { return response.text(); }));
  }
  function listen(event, handler) {
    var name = String(event);
    var list = listeners[name] || (listeners[name] = []);
    list.push(handler);
    return Promise.resolve(function () {
      var at = list.indexOf(handler);
      if (at >= 0) list.splice(at, 1);
    });
  }
  function emit(event, payload) {
    var list = (listeners[event] || []).slice();
    for (var i = 0; i < list.length; i++) {
      try { list[i](payload); } catch (e) { setTimeout(function () { throw e; }, 0); }
    }
  }
  Object.defineProperty(window, '__VMR_SHELL__', {
    value: Object.freeze({ invoke: invoke, invokeMessage: invokeMessage, listen: listen, __emit: emit }),
    writable: false, configurable: false
  });
  // Window dragging: a press inside a drag region moves the window once the
  // pointer has travelled a few pixels with the button held, and a double
  // press toggles maximised; presses on the page's controls stay with the page.
  var DRAG_THRESHOLD = 4;
  var CONTROLS = 'button, input, select, textarea, a, [role="button"], [tabindex], [data-vmr-no-drag]';
  var pressed = null;
  // The drag region of a press, or null when there is none or the press is on
  // a control or editable text inside it.
  function dragRegionOf(target) {
    var element = target && target.nodeType === 1 ? target : target && target.parentElement;
    var region = element && element.closest ? element.closest('[data-vmr-drag-region]') : null;
    if (!region) return null;
    if (element.isContentEditable) return null;
    for (var node = element; node; node = node.parentElement) {
      if (node.matches(CONTROLS)) return null;
      if (node === region) break;
    }
    return region;
  }
  document.addEventListener('mousedown', function (e) {
    pressed = null;
    if (e.button !== 0 || !dragRegionOf(e.target)) return;
    e.preventDefault();
    if (e.detail === 2) {
      post('vmrWindow', { op: 'toggle-maximize' });
      return;
    }
    if (e.detail === 1) pressed = { x: e.screenX, y: e.screenY };
  }, true);
  document.addEventListener('mousemove', function (e) {
    if (!pressed) return;
    if ((e.buttons & 1) === 0) { pressed = null; return; }
    if (Math.abs(e.screenX - pressed.x) < DRAG_THRESHOLD && Math.abs(e.screenY - pressed.y) < DRAG_THRESHOLD) return;
    pressed = null;
    post('vmrWindow', { op: 'move' });
  }, true);
  document.addEventListener('mouseup', function () { pressed = null; }, true);
  window.addEventListener('blur', function () { pressed = null; });
})();
)JS";

// Holds what a pending invoke needs until its answer comes. It is copied freely between lambdas,
// and copying adds no reference: `reply` and `context` stand for one reference each, taken in
// on_invoke and given back in answer_on_main_thread, so each invocation must be answered exactly
// once.
struct Invocation {
  BridgeHooks* hooks;
  WebKitScriptMessageReply* reply;
  // Kept because a JavaScript value can only be made within a context, and the message that
  // supplied it is gone by the time of the answer.
  JSCContext* context;
};

// 128 random bits as hex, from the kernel's generator.
std::string random_key() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // A failed call, for example one interrupted by a signal, returns -1, adds nothing to `got`
    // and is simply tried again; a partial read continues after the bytes already filled.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string key;
  // Two digits for each byte keep leading zeros, so 0x0a gives "0a" and the key is always 32
  // characters. Hex digits also need no escaping inside the script's quoted literal.
  for (const unsigned char b : bytes) key += fmt::format("{:02x}", b);
  return key;
}

// Anything but a string gives empty text, which is not a JSON document, so callers need no
// separate case for it. Without the type check, an object would be converted through its own
// toString.
std::string message_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// The reply's text is made on the answering thread, so that the window's
// thread only hands it to the page (a typeset answer runs to megabytes).
void answer_on_main_thread(Invocation invocation, bool ok, std::string payload) {
  // The script's settle function reads this first character and slices it off: the answer {"a":1}
  // travels as 1{"a":1}, and a refusal as 0 followed by its text.
  payload.insert(payload.begin(), ok ? '1' : '0');
  invocation.hooks->main_thread->post([invocation, text = std::move(payload)] {
    JSCValue* value = jsc_value_new_string(invocation.context, text.c_str());
    webkit_script_message_reply_return_value(invocation.reply, value);
    g_object_unref(value);
    // These give back the two references taken in on_invoke, so they must come after the last use
    // of the reply and the context.
    webkit_script_message_reply_unref(invocation.reply);
    g_object_unref(invocation.context);
  });
}

// Reads back the pointer that install_bridge stored. It carries no reference, and it is null when
// nothing was stored, which is_own_page counts as a foreign page.
WebKitWebView* view_of(WebKitUserContentManager* content) {
  return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(content), "vmr-view"));
}

gboolean on_invoke(WebKitUserContentManager* content, JSCValue* message,
                   WebKitScriptMessageReply* reply, gpointer data) {
  auto* hooks = static_cast<BridgeHooks*>(data);
  // WebKit lends the reply and the context only for the length of the signal, while a command may
  // finish much later on another thread; the extra references keep both alive until then.
  Invocation invocation{hooks, webkit_script_message_reply_ref(reply),
                        JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  // Each view has a content manager of its own, so the manager names the
  // page that sent the message.
  run_page_message(*hooks, view_of(content), message_text(message),
                   [invocation](bool ok, std::string payload) {
                     answer_on_main_thread(invocation, ok, std::move(payload));
                   });
  // TRUE tells WebKit that the reply is taken care of, even if it has not been given yet.
  return TRUE;
}

gboolean on_window_message(WebKitUserContentManager* content, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* hooks = static_cast<BridgeHooks*>(data);
  WebKitWebView* view = view_of(content);
  JSCValue* done = jsc_value_new_null(jsc_value_get_context(message));
  // Answered before any check, so the page's promise settles whatever the message holds. The
  // script does not pass this promise through settle, so the null needs no "1" or "0" in front.
  webkit_script_message_reply_return_value(reply, done);
  g_object_unref(done);
  // This path does not go through run_page_message, so it makes the own-page check itself.
  if (!is_own_page(view)) return TRUE;
  auto tree = json::parse_value_tree(message_text(message));
  // The order counts: only an object can be asked for "op", and only text can be taken out as a
  // string. Anything else is dropped silently.
  if (!tree || !tree->is_object() || !tree->contains("op") || !(*tree)["op"].is_string())
    return TRUE;
  const std::string op = (*tree)["op"].get<std::string>();
  // The hooks are optional, and calling an empty std::function would throw. An `op` that matches
  // neither name does nothing.
  if (op == "move" && hooks->begin_move) hooks->begin_move(view);
  if (op == "toggle-maximize" && hooks->toggle_maximized) hooks->toggle_maximized(view);
  return TRUE;
}

}  // namespace

// Gives the template with its @...@ marks still in place; the filled copy exists only inside
// install_bridge.
std::string_view bridge_script() {
  return kBridgeScript;
}

void run_page_message(BridgeHooks& hooks, WebKitWebView* view, std::string_view text,
                      std::function<void(bool, std::string)> answer) {
  // Only our own page may run commands.
  if (!is_own_page(view))
    return answer(false, "Commands are accepted only from the program's own page");
  auto parsed = command_call_from_message(text);
  if (!parsed) return answer(false, std::move(parsed.error()));
  CommandCall call = std::move(*parsed);
  call.reply = Reply(std::move(answer));
  // Both `answer` and `call` are moved away by the time the dispatcher returns, so this copy and
  // the name are kept for the case where no handler bears that name.
  const Reply reply_copy = call.reply;
  const std::string name = call.name;
  if (!invoke_dispatcher(*hooks.shell, *hooks.handlers, std::move(call)))
    reply_copy.reject(command_not_found_text(name));
}

bool is_own_page(WebKitWebView* view) {
  const gchar* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && std::string_view(uri).starts_with(kShellPageRoot);
}

std::string command_message_too_large_text() {
  // The shift turns bytes into whole MiB, so 33554432 would read as 32. install_bridge puts this
  // text inside a single-quoted script literal, so it must hold no single quote, backslash or line
  // break.
  return fmt::format("Command message exceeds the {} MiB limit", kMaxCommandMessageBytes >> 20);
}

void install_bridge(WebKitWebView* view, BridgeHooks* hooks) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_object_set_data(G_OBJECT(content), "vmr-view", view);
  // Views that share one BridgeHooks share its key: a new one here would no longer match the key
  // already written into an earlier view's script.
  if (hooks->invoke_key.empty()) hooks->invoke_key = random_key();
  std::string text(kBridgeScript);
  const auto fill = [&](std::string_view mark, const std::string& value) {
    // Replaces the first occurrence only, so each mark must stand exactly once in the template. A
    // missing mark makes find return npos, and replace then throws std::out_of_range.
    text.replace(text.find(mark), mark.size(), value);
  };
  fill("@INVOKE_KEY@", hooks->invoke_key);
  fill("@MAX_MESSAGE_BYTES@", std::to_string(kMaxCommandMessageBytes));
  fill("@TOO_LARGE_TEXT@", command_message_too_large_text());
  // Injection at document start defines the bridge before the page's own scripts run, and frames
  // inside the page do not get it. The two null lists set no address filter; is_own_page does that
  // when a message arrives.
  WebKitUserScript* script = webkit_user_script_new(
      text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "vmrInvoke",
                                                                         nullptr);
  // The part after "::" must equal the registered handler name, which is also the name the script
  // passes to post.
  g_signal_connect(content, "script-message-with-reply-received::vmrInvoke", G_CALLBACK(on_invoke),
                   hooks);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "vmrWindow",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::vmrWindow",
                   G_CALLBACK(on_window_message), hooks);
}

void WebViewEventSink::emit(std::string_view event, std::string_view payload_json) {
  std::string script = "window.__VMR_SHELL__&&window.__VMR_SHELL__.__emit(";
  json::append_json_string(script, event);
  script += ',';
  // The payload goes in unquoted as a script expression, so it must be complete JSON text. Event
  // "saved" with {"n":1} ends as __emit("saved",{"n":1}); and a document without the bridge skips
  // the call.
  script += payload_json;
  script += ");";
  // Copied to a local so that the posted task does not capture `this`: the sink may be gone when
  // the task runs, but the view must still exist.
  WebKitWebView* view = view_;
  main_thread_.post([view, script = std::move(script)] {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace vmr::app
