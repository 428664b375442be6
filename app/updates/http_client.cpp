#include "http_client.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <csignal>
#include <memory>
#include <string>

#include "vmr/base/ascii.hpp"

namespace vmr::app::updates {

namespace {

constexpr long kMaxRedirects = 10;

// libcurl is opened when the first request is made rather than linked: it
// brings some thirty libraries (TLS, HTTP/2, Kerberos, LDAP, ...) that every
// start of the program and of each probe run would load and relocate, and
// only the update checks and downloads use it. The name is the library's
// fixed system name, never a path from outside.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  std::string failure;  // why the library could not be used; empty when it can
};

template <class F>
bool take(void* library, const char* name, F& to) {
  to = reinterpret_cast<F>(::dlsym(library, name));
  return to != nullptr;
}

// Opened once and kept for the process's life.
Curl open_curl() {
  Curl api;
  void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    api.failure = std::string("HTTPS client library not available: ") + (why ? why : kCurlLibrary);
    return api;
  }
  if (!take(library, "curl_global_init", api.global_init) ||
      !take(library, "curl_easy_init", api.easy_init) ||
      !take(library, "curl_easy_setopt", api.easy_setopt) ||
      !take(library, "curl_easy_perform", api.easy_perform) ||
      !take(library, "curl_easy_getinfo", api.easy_getinfo) ||
      !take(library, "curl_easy_cleanup", api.easy_cleanup) ||
      !take(library, "curl_easy_strerror", api.easy_strerror) ||
      !take(library, "curl_slist_append", api.slist_append) ||
      !take(library, "curl_slist_free_all", api.slist_free_all))
    api.failure = std::string("HTTPS client library incomplete: ") + kCurlLibrary;
  return api;
}

// The library, opened on first use (with the process's one global init).
const Curl& curl_api();

struct Transfer {
  HttpHandlers* handlers;
  HttpOutcome* outcome;
  CURL* curl;
  long block_status = 0;
  bool block_location = false;

  // A header block of a followed redirect is not the final answer.
  bool final_block() const {
    if (block_status >= 100 && block_status < 200) return false;
    return !(block_status >= 300 && block_status < 400 && block_status != 304 && block_location);
  }

  bool headers_done() {
    if (outcome->answered) return true;
    outcome->answered = true;
    curl_api().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome->status);
    curl_off_t length = -1;
    curl_api().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (handlers->on_headers && !handlers->on_headers(outcome->status, length)) {
      outcome->stopped = true;
      return false;
    }
    return true;
  }
};

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() &&
         equals_ascii_ignoring_case(line.substr(0, prefix.size()), prefix);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    curl_api().easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.block_status);
    t.block_location = false;
  } else if (starts_with_nocase(line, "location:")) {
    t.block_location = true;
  } else if ((line == "\r\n" || line == "\n") && t.final_block() && !t.headers_done()) {
    return 0;
  }
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t.headers_done()) return 0;
  if (t.handlers->on_chunk && !t.handlers->on_chunk(std::string_view(data, n))) {
    t.outcome->stopped = true;
    return 0;
  }
  return n;
}

// The client runs without signals (it is used from several threads), so a
// peer that closes its end mid-write must not end the process: SIGPIPE is
// ignored once, for good, as a desktop program wants anyway.
struct CurlGlobal {
  Curl api = open_curl();
  CURLcode code = [this] {
    if (!api.failure.empty()) return CURLE_FAILED_INIT;
    std::signal(SIGPIPE, SIG_IGN);
    return api.global_init(CURL_GLOBAL_DEFAULT);
  }();
};

const CurlGlobal& curl_global() {
  static const CurlGlobal global;
  return global;
}

const Curl& curl_api() {
  return curl_global().api;
}

}  // namespace

std::optional<std::string> http_client_failure() {
  const CurlGlobal& global = curl_global();
  if (!global.api.failure.empty()) return global.api.failure;
  if (global.code != CURLE_OK) return std::string(global.api.easy_strerror(global.code));
  return std::nullopt;
}

HttpOutcome http_get(const HttpRequest& request, HttpHandlers& handlers) {
  HttpOutcome outcome;
  if (auto failure = http_client_failure()) {
    outcome.error = *failure;
    return outcome;
  }
  const Curl& api = curl_api();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(api.easy_init(), api.easy_cleanup);
  if (!curl) {
    outcome.error = api.easy_strerror(CURLE_FAILED_INIT);
    return outcome;
  }
  CURL* c = curl.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = api.slist_append(headers, h.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                           api.slist_free_all);
  Transfer transfer{&handlers, &outcome, c};
  api.easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.ca_file) api.easy_setopt(c, CURLOPT_CAINFO, request.ca_file->c_str());
  api.easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (headers) api.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  api.easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = api.easy_perform(c);
  if (code == CURLE_OK) {
    // An answer without a body never reached the body callback.
    if (!transfer.headers_done()) outcome.error = "stopped";
    return outcome;
  }
  outcome.error = error_buffer[0] ? std::string(error_buffer) : api.easy_strerror(code);
  return outcome;
}

}  // namespace vmr::app::updates
