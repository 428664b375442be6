#include "installer_signature.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "base64.hpp"
#include "installer_files.hpp"
#include "vmr/app/bounded_file.hpp"

namespace vmr::app::updates {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The text cut at line feeds, a "\r" before each dropped; a final line feed
// ends the last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool ed25519_verifies(const unsigned char* public_key, const unsigned char* signature,
                      const void* message, std::size_t size) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key, 32);
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, signature, 64, static_cast<const unsigned char*>(message),
                             size) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

}  // namespace

std::optional<ReleaseKey> parse_release_key(std::string_view text) {
  auto lines = split_lines(text);
  if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return std::nullopt;
  const auto bytes = base64_decode(lines.front());
  if (!bytes || bytes->size() != 42 || bytes->compare(0, 2, "Ed") != 0) return std::nullopt;
  ReleaseKey key;
  std::memcpy(key.id.data(), bytes->data() + 2, 8);
  std::memcpy(key.public_key.data(), bytes->data() + 10, 32);
  return key;
}

struct InstallerDigest::Contexts {
  EVP_MD_CTX* sha256 = EVP_MD_CTX_new();
  EVP_MD_CTX* blake2b = EVP_MD_CTX_new();
  Contexts() {
    EVP_DigestInit_ex(sha256, EVP_sha256(), nullptr);
    EVP_DigestInit_ex(blake2b, EVP_blake2b512(), nullptr);
  }
  ~Contexts() {
    EVP_MD_CTX_free(sha256);
    EVP_MD_CTX_free(blake2b);
  }
};

InstallerDigest::InstallerDigest() : contexts_(std::make_unique<Contexts>()) {}
InstallerDigest::~InstallerDigest() = default;
InstallerDigest::InstallerDigest(InstallerDigest&&) noexcept = default;
InstallerDigest& InstallerDigest::operator=(InstallerDigest&&) noexcept = default;

void InstallerDigest::update(const void* data, std::size_t size) {
  EVP_DigestUpdate(contexts_->sha256, data, size);
  EVP_DigestUpdate(contexts_->blake2b, data, size);
}

void InstallerDigest::finish() {
  unsigned int n = 0;
  EVP_DigestFinal_ex(contexts_->sha256, sha256_.data(), &n);
  EVP_DigestFinal_ex(contexts_->blake2b, blake2b_.data(), &n);
}

std::string InstallerDigest::sha256_hex() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : sha256_) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool signature_verifies(std::string_view signature_file, const ReleaseKey& key,
                        const Blake2bDigest& digest) {
  if (signature_file.size() > kMaxSignatureBytes) return false;
  const auto lines = split_lines(signature_file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return false;
  const auto sig = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  // Legacy "Ed" signs the whole file, which would have to be held in memory.
  if (!sig || sig->size() != 74 || sig->compare(0, 2, "ED") != 0) return false;
  if (!global || global->size() != 64) return false;
  if (std::memcmp(sig->data() + 2, key.id.data(), key.id.size()) != 0) return false;
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  if (!ed25519_verifies(key.public_key.data(), signature, digest.data(), digest.size()))
    return false;
  std::string signed_comment(sig->data() + 10, 64);
  signed_comment += lines[2].substr(kTrusted.size());
  return ed25519_verifies(key.public_key.data(),
                          reinterpret_cast<const unsigned char*>(global->data()),
                          signed_comment.data(), signed_comment.size());
}

std::optional<std::string> read_signature_file(const std::filesystem::path& path) {
  return read_bounded_file(path, kMaxSignatureBytes);
}

std::expected<InstallerDigest, std::string> digest_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  InstallerDigest digest;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(system_error_text(error));
    }
    if (n == 0) break;
    digest.update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  digest.finish();
  return digest;
}

std::expected<void, std::string> verify_installer(const std::filesystem::path& installer,
                                                  const ReleaseKey& key) {
  const auto signature = read_signature_file(installer.string() + ".sig");
  if (!signature) return std::unexpected(std::string(kBadSignatureText));
  auto digest = digest_file(installer);
  if (!digest) return std::unexpected(std::move(digest.error()));
  if (!signature_verifies(*signature, key, digest->blake2b()))
    return std::unexpected(std::string(kBadSignatureText));
  return {};
}

}  // namespace vmr::app::updates
