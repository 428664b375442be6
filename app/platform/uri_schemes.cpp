#include "uri_schemes.hpp"

#include <libsoup/soup.h>

#include <expected>
#include <optional>
#include <string>

#include "vmr/app/asset_server.hpp"
#include "vmr/app/command_call.hpp"
#include "vmr/app/font_assets.hpp"

namespace vmr::app {

namespace {

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
  auto* body = new std::string(std::move(response.body));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      body->data(), static_cast<gssize>(body->size()), [](gpointer) {});
  g_object_set_data_full(G_OBJECT(stream), "vmr-body", body,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
}

std::string request_path(WebKitURISchemeRequest* request) {
  // The path as it arrived, still percent-encoded, without the query.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  return path;
}

// The whole body, or why there is none: it is larger than `limit`, or it
// could not be read.
std::expected<std::string, std::string> read_body(WebKitURISchemeRequest* request,
                                                  std::size_t limit) {
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (!in) return std::string();
  std::string body;
  std::expected<std::string, std::string> out;
  for (;;) {
    const std::size_t at = body.size();
    body.resize(at + (std::size_t{1} << 20));
    GError* error = nullptr;
    const gssize n = g_input_stream_read(in, body.data() + at, body.size() - at, nullptr, &error);
    if (n < 0) {
      out = std::unexpected(fmt::format("Command message could not be read: {}",
                                        error ? error->message : "unknown error"));
      if (error) g_error_free(error);
      break;
    }
    body.resize(at + static_cast<std::size_t>(n));
    if (body.size() > limit) {
      out = std::unexpected(
          fmt::format("Command message exceeds the {} MiB limit", limit >> 20));
      break;
    }
    if (n == 0) {
      out = std::move(body);
      break;
    }
  }
  g_object_unref(in);
  return out;
}

// A command message posted by the page: the same checks and the same road as
// a script message; the answer's body is "1" and the answer's JSON text or
// "0" and the error text.
void serve_invoke(WebKitURISchemeRequest* request, BridgeHooks& bridge) {
  std::optional<std::string> origin;
  const char* key = nullptr;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* value = soup_message_headers_get_one(headers, "Origin")) origin = value;
    key = soup_message_headers_get_one(headers, kInvokeKeyHeader);
  }
  // The page's own requests carry its origin or none; another origin's carry
  // theirs. The key tells the bridge script from other scripts of the page.
  const bool own = (!origin || *origin == kShellPageOrigin) && key && !bridge.invoke_key.empty() &&
                   bridge.invoke_key == key;
  std::expected<std::string, std::string> body;
  if (own) body = read_body(request, kMaxCommandMessageBytes);
  g_object_ref(request);
  MainThreadPoster* main_thread = bridge.main_thread;
  auto answer = [request, main_thread](bool ok, std::string payload) {
    payload.insert(payload.begin(), ok ? '1' : '0');
    main_thread->post([request, text = std::move(payload)]() mutable {
      finish(request,
             SchemeResponse{200, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text)});
      g_object_unref(request);
    });
  };
  if (!own)
    return answer(false, "Commands are accepted only from the program's own page");
  if (!body) return answer(false, std::move(body.error()));
  run_page_message(bridge, webkit_uri_scheme_request_get_web_view(request), *body,
                   std::move(answer));
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* hooks = static_cast<SchemeHooks*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  const bool ours =
      uri && g_uri_get_host(uri) && std::string_view(g_uri_get_host(uri)) == "localhost";
  if (uri) g_uri_unref(uri);
  if (!ours) return finish(request, SchemeResponse{404, {}, {}});
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string_view(method) == "POST" && request_path(request) == kInvokePath &&
      hooks->bridge)
    return serve_invoke(request, *hooks->bridge);
  finish(request, serve_app_asset(*hooks->assets, request_path(request)));
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* hooks = static_cast<SchemeHooks*>(data);
  std::optional<std::string> origin;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* value = soup_message_headers_get_one(headers, "Origin")) origin = value;
  if (!is_accepted_asset_origin(origin)) return finish(request, SchemeResponse{403, {}, {}});
  Shell* shell = hooks->shell;
  if (!shell->state) return finish(request, SchemeResponse{503, {}, {}});
  g_object_ref(request);
  shell->runtime().spawn(
      [shell, request, fonts = shell->state->fonts_dir, path = request_path(request)] {
        SchemeResponse response = serve_font_asset(fonts, path);
        shell->main_thread->post([request, response = std::move(response)]() mutable {
          finish(request, std::move(response));
          g_object_unref(request);
        });
      },
      [shell, request](std::expected<void, std::string> outcome) {
        if (outcome) return;
        shell->main_thread->post([request] {
          finish(request, SchemeResponse{500, {}, {}});
          g_object_unref(request);
        });
      });
}

}  // namespace

void register_uri_schemes(WebKitWebContext* context, SchemeHooks* hooks) {
  webkit_web_context_register_uri_scheme(context, "vmr-app", on_app_request, hooks, nullptr);
  webkit_web_context_register_uri_scheme(context, "vmr-asset", on_asset_request, hooks, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"vmr-app", "vmr-asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace vmr::app
