#include "https_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace vmr::app::testing {

namespace fs = std::filesystem;

// Owns the context. SSL_CTX_free accepts null, so destruction is fine even if the context was
// never created.
struct HttpsTestServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

namespace {

// Checked before each read, so a request can exceed it by less than one 4096-byte buffer.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

void fail(const char* what) {
  throw std::runtime_error(std::string("test server: ") + what);
}

// A P-256 key and a certificate for 127.0.0.1 signed by itself.
void make_identity(SSL_CTX* ctx, const fs::path& cert_file) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) fail("key");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts a minute in the past, so a small clock difference does not make the
  // certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  // Clients match an IP address against the subject alternative name, not the common name. CA:TRUE
  // lets the certificate act as its own issuer.
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes after all fields and extensions are set, because the signature covers them.
  if (!X509_sign(cert, key, EVP_sha256())) fail("sign");
  // The context takes its own references, which is why both objects can be freed below.
  if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
    fail("identity");
  FILE* out = std::fopen(cert_file.c_str(), "w");
  if (!out) fail("certificate file");
  PEM_write_X509(out, cert);
  std::fclose(out);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// Handles partial writes, and caps each piece at 64 KiB because SSL_write takes an int. With size
// 0 nothing is written and the result is true.
bool write_all(SSL* ssl, const char* data, std::size_t size) {
  while (size > 0) {
    const int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 16)));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

// The byte depends on the offset alone, so a test can compute what to expect without storing the
// body. Offset 0 gives a, 1 gives h and 4096 gives v; the division shifts the 26-byte pattern at
// every 4096 bytes, which helps reveal misplaced blocks.
char generated_byte(std::uint64_t offset) {
  return static_cast<char>('a' + (offset * 7 + offset / 4096) % 26);
}

HttpsTestServer::HttpsTestServer() : tls_(std::make_unique<Tls>()) {
  // A client that hangs up mid-answer must fail the write, not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  tls_->ctx = SSL_CTX_new(TLS_server_method());
  if (!tls_->ctx) fail("context");
  char tmpl[] = "/tmp/vmr-https-XXXXXX";
  const int cert_fd = ::mkstemp(tmpl);
  if (cert_fd < 0) fail("mkstemp");
  ::close(cert_fd);
  ca_file_ = tmpl;
  make_identity(tls_->ctx, ca_file_);

  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0)
    fail("listen");
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since the thread uses the listener and the TLS context at once.
  thread_ = std::thread([this] { serve(); });
}

HttpsTestServer::~HttpsTestServer() {
  stopping_ = true;
  // The thread must be gone before the listener is closed, or it could poll a descriptor that is
  // no longer its own.
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
  std::error_code ec;
  fs::remove(ca_file_, ec);
}

void HttpsTestServer::route(const std::string& path, TestResponse response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string HttpsTestServer::origin() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

std::string HttpsTestServer::url(std::string_view path_and_query) const {
  return origin() + std::string(path_and_query);
}

// Returns a copy, so the caller can read it while the server goes on recording.
std::vector<RecordedRequest> HttpsTestServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsTestServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 20 ms limit bounds how long an idle server takes to notice stopping_.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // No read waits longer than this, so a stalled client cannot hold the
    // server past its fixture.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    handle(fd);
    ::close(fd);
  }
}

void HttpsTestServer::handle(int fd) {
  SSL* ssl = SSL_new(tls_->ctx);
  SSL_set_fd(ssl, fd);
  const auto done = [ssl](bool clean) {
    // The TLS closing message is sent only after a complete answer; otherwise the client sees the
    // connection break off.
    if (clean) SSL_shutdown(ssl);
    SSL_free(ssl);
  };
  if (SSL_accept(ssl) != 1) return done(false);
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return done(false);
    request.append(buffer, static_cast<std::size_t>(n));
  }
  RecordedRequest recorded;
  const auto first_end = request.find("\r\n");
  const std::string first = request.substr(0, first_end);
  const auto sp1 = first.find(' ');
  const auto sp2 = first.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return done(false);
  recorded.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  for (std::size_t at = first_end + 2; at < request.size();) {
    const auto end = request.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    recorded.headers.push_back(request.substr(at, end - at));
    at = end + 2;
  }
  // Routes are matched without the query: /a?b=1 is recorded in full but looked up as /a. With no
  // question mark the whole target is kept.
  const std::string path = recorded.target.substr(0, recorded.target.find('?'));
  TestResponse response;
  {
    // The response is copied under the lock, so a slow or silent answer does not block route or
    // requests.
    std::lock_guard lock(mutex_);
    requests_.push_back(recorded);
    const auto it = routes_.find(path);
    if (it != routes_.end()) {
      response = it->second;
    } else {
      response.status = 404;
      response.body = "not found";
    }
  }
  if (response.silent) {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char c;
        // Peeking notices that the client hung up without taking bytes from the connection.
        if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) break;
      }
    }
    return done(false);
  }
  const std::uint64_t size =
      response.generated_size ? response.generated_size : response.body.size();
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     reason_phrase(response.status) + "\r\nConnection: close\r\n";
  // The full size is announced even when cut_after shortens the body, so the client can tell that
  // bytes are missing.
  if (response.announce_length) head += "Content-Length: " + std::to_string(size) + "\r\n";
  for (const std::string& h : response.headers) head += h + "\r\n";
  head += "\r\n";
  if (!write_all(ssl, head.data(), head.size())) return done(false);
  const std::uint64_t send = std::min(size, response.cut_after);
  if (response.generated_size) {
    std::string piece;
    for (std::uint64_t at = 0; at < send;) {
      // Made in pieces of 64 KiB, so a large body never sits in memory whole: 150,000 bytes go out
      // as 65,536, 65,536 and 18,928.
      const std::uint64_t n = std::min<std::uint64_t>(send - at, 1 << 16);
      piece.resize(n);
      for (std::uint64_t i = 0; i < n; ++i) piece[i] = generated_byte(at + i);
      if (!write_all(ssl, piece.data(), piece.size())) return done(false);
      at += n;
    }
  } else {
    // If pause_after reaches the end of what is sent, everything goes out at once, without the
    // pause.
    const std::uint64_t first = std::min(send, response.pause_after);
    if (!write_all(ssl, response.body.data(), first)) return done(false);
    if (first < send) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (!write_all(ssl, response.body.data() + first, send - first)) return done(false);
    }
  }
  done(send == size);
}

}  // namespace vmr::app::testing
