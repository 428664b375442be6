#pragma once
// One HTTPS GET with libcurl, its body handed on chunk by chunk. Only https
// is spoken, redirects included, and the server's certificate is always
// verified.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::app::updates {

struct HttpRequest {
  std::string url;
  std::string user_agent;
  std::vector<std::string> headers;  // "Name: value"
  long timeout_ms = 0;               // the whole request, connection to last byte
  std::optional<std::filesystem::path> ca_file;
};

// What the caller does with the answer. A handler that answers false stops
// the transfer; the caller keeps its own reason.
struct HttpHandlers {
  // Once, when the final answer's headers end: its status and the length it
  // announced (-1 when it announced none).
  std::function<bool(long status, std::int64_t length)> on_headers;
  std::function<bool(std::string_view chunk)> on_chunk;
};

struct HttpOutcome {
  long status = 0;
  bool answered = false;  // the final answer's headers arrived
  bool stopped = false;   // a handler stopped the transfer
  std::string error;      // the client's text; empty when the transfer ended well
  bool ok() const { return error.empty(); }
};

HttpOutcome http_get(const HttpRequest& request, HttpHandlers& handlers);

// Whether the client can be made at all (curl's global set-up), else its text.
std::optional<std::string> http_client_failure();

}  // namespace vmr::app::updates
