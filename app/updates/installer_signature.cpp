#include "installer_signature.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "base64.hpp"
#include "installer_files.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"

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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// digits "." digits "." digits, then optionally "-" and [a-z0-9.]+; the form
// the installers' names carry.
bool is_release_version(std::string_view v) {
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (v.empty() || v.front() != '.') return false;
      v.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < v.size() && is_digit(v[digits])) ++digits;
    // Beyond twenty digits no part fits in 64 bits.
    if (digits == 0 || digits > 20) return false;
    v.remove_prefix(digits);
  }
  if (v.empty()) return true;
  if (v.front() != '-' || v.size() == 1 || v.size() > 64) return false;
  return std::ranges::all_of(v.substr(1), [](char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || c == '.';
  });
}

bool is_sha256_hex(std::string_view h) {
  return h.size() == 64 &&
         std::ranges::all_of(h, [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); });
}

// A plain file name: no folder, no control character, not "." or "..".
bool is_plain_file_name(std::string_view n) {
  if (n.empty() || n.size() > 255 || n == "." || n == "..") return false;
  return std::ranges::none_of(n, [](char c) {
    return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

std::optional<std::uint64_t> parse_size(std::string_view s) {
  if (s.empty() || s.size() > 20 || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<InstallerStatement> parse_installer_statement(std::string_view comment) {
  InstallerStatement statement;
  bool seen[5] = {};
  for (;;) {
    const auto tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, colon);
    const std::string_view value = field.substr(colon + 1);
    int slot = -1;
    if (key == "file" && is_plain_file_name(value) && utf8::is_valid(value)) {
      slot = 0;
      statement.name = value;
    } else if (key == "version" && is_release_version(value)) {
      slot = 1;
      statement.version = value;
    } else if (key == "size") {
      const auto size = parse_size(value);
      if (!size) return std::nullopt;
      slot = 2;
      statement.size = *size;
    } else if (key == "sha256" && is_sha256_hex(value)) {
      slot = 3;
      statement.sha256 = value;
    } else if (key == "timestamp" && parse_size(value)) {
      slot = 4;
    }
    if (slot < 0 || seen[slot]) return std::nullopt;
    seen[slot] = true;
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  if (!(seen[0] && seen[1] && seen[2] && seen[3])) return std::nullopt;
  return statement;
}

std::string installer_statement_text(const InstallerStatement& s) {
  return "file:" + s.name + "\tversion:" + s.version + "\tsize:" + std::to_string(s.size) +
         "\tsha256:" + s.sha256;
}

std::optional<std::string_view> signature_trusted_comment(std::string_view signature_file) {
  if (signature_file.size() > kMaxSignatureBytes) return std::nullopt;
  const auto lines = split_lines(signature_file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::nullopt;
  return lines[2].substr(kTrusted.size());
}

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
  size_ += size;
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

std::string safe_installer_name(std::string_view name) {
  const auto is_name_char = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.';
  };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (is_name_char(c)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '_';
    if (c >= 0xC0)
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

std::expected<InstallerStatement, std::string> check_signed_installer(
    std::string_view signature_file, const ReleaseKey& key, const InstallerDigest& digest,
    std::string_view file_name) {
  const auto refused = [] { return std::unexpected(std::string(kBadSignatureText)); };
  // The comment is trusted only once the global signature verified it.
  if (!signature_verifies(signature_file, key, digest.blake2b())) return refused();
  const auto comment = signature_trusted_comment(signature_file);
  auto statement = comment ? parse_installer_statement(*comment) : std::nullopt;
  if (!statement || statement->size != digest.size() || statement->sha256 != digest.sha256_hex())
    return refused();
  if (safe_installer_name(statement->name) != safe_installer_name(file_name))
    return std::unexpected(std::string(kSignedNameMismatchText) + statement->name);
  return std::move(*statement);
}

std::optional<std::string> read_signature_file(const std::filesystem::path& path) {
  auto text = base::read_regular_file(path, kMaxSignatureBytes);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::expected<InstallerDigest, std::string> digest_file(const std::filesystem::path& path,
                                                        std::uint64_t limit) {
  const auto opened = base::open_regular_file(path);
  if (!opened && opened.error().kind == base::ReadFileError::Kind::kNotRegularFile)
    return std::unexpected(std::string(kInstallerMissingText));
  if (!opened) return std::unexpected(system_error_text(opened.error().error_number));
  auto digest = digest_descriptor(*opened, limit);
  ::close(*opened);
  return digest;
}

std::expected<InstallerDigest, std::string> digest_descriptor(
    int fd, std::uint64_t limit, const std::function<bool()>& go_on) {
  InstallerDigest digest;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    if (go_on && !go_on()) return std::unexpected(std::string(kHashingStoppedText));
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(system_error_text(errno));
    if (n == 0) break;
    // Stopped at the cap, whatever size the file first reported or grew to.
    if (static_cast<std::uint64_t>(n) > limit - digest.size())
      return std::unexpected(std::string(kTooLargeText));
    digest.update(buffer.data(), static_cast<std::size_t>(n));
  }
  digest.finish();
  return digest;
}

std::expected<InstallerStatement, std::string> stated_installer(std::string_view signature_file,
                                                                std::uint64_t limit) {
  const auto comment = signature_trusted_comment(signature_file);
  const auto stated = comment ? parse_installer_statement(*comment) : std::nullopt;
  if (!stated) return std::unexpected(std::string(kBadSignatureText));
  if (stated->size > limit) return std::unexpected(std::string(kTooLargeText));
  return *stated;
}

std::expected<InstallerStatement, std::string> verify_installer(
    const std::filesystem::path& installer, const ReleaseKey& key, std::uint64_t limit) {
  const auto signature = read_signature_file(installer.string() + ".sig");
  if (!signature) return std::unexpected(std::string(kBadSignatureText));
  const auto stated = stated_installer(*signature, limit);
  if (!stated) return std::unexpected(stated.error());
  auto digest = digest_file(installer, stated->size);
  if (!digest && digest.error() == kTooLargeText)
    return std::unexpected(std::string(kBadSignatureText));
  if (!digest) return std::unexpected(std::move(digest.error()));
  return check_signed_installer(*signature, key, *digest, installer.filename().string());
}

}  // namespace vmr::app::updates
