#include "uri_schemes.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "vmr/app/asset_server.hpp"
#include "vmr/app/command_call.hpp"
#include "vmr/app/font_assets.hpp"

namespace vmr::app {

namespace {

// The body is `lead` and then the response's body, read as one stream, so
// that a short lead before a long answer costs no copy of the answer.
void finish(WebKitURISchemeRequest* request, SchemeResponse response, std::string_view lead = {}) {
  auto* body = new std::string(std::move(response.body));
  GInputStream* stream = g_memory_input_stream_new();
  if (!lead.empty())
    g_memory_input_stream_add_data(G_MEMORY_INPUT_STREAM(stream), g_memdup2(lead.data(), lead.size()),
                                   static_cast<gssize>(lead.size()), g_free);
  g_memory_input_stream_add_data(G_MEMORY_INPUT_STREAM(stream), body->data(),
                                 static_cast<gssize>(body->size()), [](gpointer) {});
  g_object_set_data_full(G_OBJECT(stream), "vmr-body", body,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(
      stream, static_cast<gint64>(lead.size() + body->size()));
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

using StreamRef = std::shared_ptr<GInputStream>;

// The whole body, or why there is none: it is larger than `limit`, or it
// could not be read. Blocking reads: called on a worker of the runtime, the
// stream's only user. A declared length sizes the text once.
std::expected<std::string, std::string> read_body(GInputStream* in, std::size_t limit,
                                                  std::optional<std::uint64_t> declared) {
  if (!in) return std::string();
  std::string body;
  if (declared) body.reserve(static_cast<std::size_t>(*declared) + 1);
  for (;;) {
    const std::size_t at = body.size();
    // Whole blocks, and one byte past a declared end so that its end is seen.
    body.resize(at + std::max<std::size_t>(std::size_t{1} << 20, body.capacity() - at));
    GError* error = nullptr;
    const gssize n = g_input_stream_read(in, body.data() + at, body.size() - at, nullptr, &error);
    if (n < 0) {
      std::string text = fmt::format("Command message could not be read: {}",
                                     error ? error->message : "unknown error");
      if (error) g_error_free(error);
      return std::unexpected(std::move(text));
    }
    body.resize(at + static_cast<std::size_t>(n));
    if (body.size() > limit) return std::unexpected(command_message_too_large_text());
    if (n == 0) return body;
  }
}

// The length the request declares for its body, when it declares one: its
// Content-Length, else the bridge's own header (decimal digits only; any
// other text declares nothing, and the read is bounded all the same).
std::optional<std::uint64_t> declared_length(SoupMessageHeaders* headers) {
  if (!headers) return std::nullopt;
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  const char* text = soup_message_headers_get_one(headers, kBodyLengthHeader);
  if (!text) return std::nullopt;
  const std::string_view digits(text);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return value;
}

// A command message posted by the page: the same checks and the same road as
// a script message; the answer's body is "1" and the answer's JSON text or
// "0" and the error text. The sender and the declared length are judged at
// once, before a byte is read; the body is read on a worker of the runtime
// (a document is megabytes), and the message is run on the main thread.
void serve_invoke(WebKitURISchemeRequest* request, BridgeHooks& bridge) {
  std::optional<std::string> origin;
  const char* key = nullptr;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers) {
    if (const char* value = soup_message_headers_get_one(headers, "Origin")) origin = value;
    key = soup_message_headers_get_one(headers, kInvokeKeyHeader);
  }
  // The page's own requests carry its origin or none; another origin's carry
  // theirs. The key tells the bridge script from other scripts of the page.
  const bool own = (!origin || *origin == kShellPageOrigin) && key && !bridge.invoke_key.empty() &&
                   bridge.invoke_key == key;
  const auto declared = declared_length(headers);
  g_object_ref(request);
  MainThreadPoster* main_thread = bridge.main_thread;
  // The reply is its mark ('1' answered, '0' refused) and then its text.
  auto answer = [request, main_thread](bool ok, std::string payload) {
    main_thread->post([request, ok, text = std::move(payload)]() mutable {
      finish(request,
             SchemeResponse{200, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text)},
             ok ? "1" : "0");
      g_object_unref(request);
    });
  };
  if (!own)
    return answer(false, "Commands are accepted only from the program's own page");
  if (declared && *declared > kMaxCommandMessageBytes)
    return answer(false, command_message_too_large_text());
  const StreamRef in(webkit_uri_scheme_request_get_http_body(request), [](GInputStream* s) {
    if (s) g_object_unref(s);
  });
  const auto run = [request, &bridge, answer](std::expected<std::string, std::string> body) {
    if (!body) return answer(false, std::move(body.error()));
    run_page_message(bridge, webkit_uri_scheme_request_get_web_view(request), *body,
                     std::move(answer));
  };
  if (!bridge.shell) return run(read_body(in.get(), kMaxCommandMessageBytes, declared));
  bridge.shell->runtime().spawn(
      [in, declared, main_thread, run] {
        auto body = read_body(in.get(), kMaxCommandMessageBytes, declared);
        main_thread->post([run, body = std::move(body)]() mutable { run(std::move(body)); });
      },
      [answer](std::expected<void, std::string> outcome) {
        if (!outcome) answer(false, std::move(outcome.error()));
      });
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
