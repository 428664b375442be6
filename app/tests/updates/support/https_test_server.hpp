#pragma once
// A loopback HTTPS server for the update tests: POSIX sockets and an OpenSSL
// context on 127.0.0.1 at an ephemeral port, with a key and a self-signed
// certificate made when it starts (nothing private is kept on disk but the
// certificate, which the client is told to trust). One connection at a
// time, each request read within a bound; the destructor stops it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmr::app::testing {

struct TestResponse {
  int status = 200;
  std::string body;
  // A generated body of this many bytes in place of `body` (large files).
  std::uint64_t generated_size = 0;
  bool announce_length = true;
  std::vector<std::string> headers;  // "Name: value"
  // Close the connection, without a proper end, after this many body bytes.
  std::uint64_t cut_after = UINT64_MAX;
  // Stop for a while after this many body bytes, so that the client has
  // taken exactly these before any more arrive.
  std::uint64_t pause_after = UINT64_MAX;
  // Read the request and never answer.
  bool silent = false;
};

struct RecordedRequest {
  std::string target;                // the path and query as sent
  std::vector<std::string> headers;  // "Name: value", as sent
};

class HttpsTestServer {
 public:
  HttpsTestServer();
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // The answer for a path (query ignored); other paths get 404.
  void route(const std::string& path, TestResponse response);
  std::string url(std::string_view path_and_query) const;
  std::string origin() const;
  const std::filesystem::path& ca_file() const { return ca_file_; }
  std::vector<RecordedRequest> requests();

 private:
  void serve();
  void handle(int fd);

  struct Tls;
  std::unique_ptr<Tls> tls_;
  int listener_ = -1;
  int port_ = 0;
  std::filesystem::path ca_file_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, TestResponse> routes_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// The generated body's byte at an offset (the same for every run).
char generated_byte(std::uint64_t offset);

}  // namespace vmr::app::testing
