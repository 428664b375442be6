#include "http_client.hpp"

#include <curl/curl.h>

#include <csignal>
#include <memory>

#include "vmr/base/ascii.hpp"

namespace vmr::app::updates {

namespace {

constexpr long kMaxRedirects = 10;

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
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome->status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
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
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.block_status);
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
  CURLcode code = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return curl_global_init(CURL_GLOBAL_DEFAULT);
  }();
};

const CurlGlobal& curl_global() {
  static const CurlGlobal global;
  return global;
}

}  // namespace

std::optional<std::string> http_client_failure() {
  const CURLcode code = curl_global().code;
  if (code != CURLE_OK) return std::string(curl_easy_strerror(code));
  return std::nullopt;
}

HttpOutcome http_get(const HttpRequest& request, HttpHandlers& handlers) {
  HttpOutcome outcome;
  if (auto failure = http_client_failure()) {
    outcome.error = *failure;
    return outcome;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    outcome.error = curl_easy_strerror(CURLE_FAILED_INIT);
    return outcome;
  }
  CURL* c = curl.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                           curl_slist_free_all);
  Transfer transfer{&handlers, &outcome, c};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file->c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) {
    // An answer without a body never reached the body callback.
    if (!transfer.headers_done()) outcome.error = "stopped";
    return outcome;
  }
  outcome.error = error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(code);
  return outcome;
}

}  // namespace vmr::app::updates
