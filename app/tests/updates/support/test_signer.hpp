#pragma once
// A release key made for one test, and signatures in minisign's form made
// with it, well-formed or with one chosen fault.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "installer_signature.hpp"

namespace vmr::app::testing {

enum class SignatureFault {
  kNone,
  kWrongKeyId,          // the id of another key
  kLegacyAlgorithm,     // "Ed": the whole file signed, not its digest
  kAlteredComment,      // the trusted comment changed after signing
};

// What a release signs for `content` under `name`: the version in the name
// (0.0.0 when it holds none) unless one is given.
updates::InstallerStatement statement_for(std::string_view content, std::string name,
                                          std::optional<std::string> version = std::nullopt);

class TestSigner {
 public:
  TestSigner();
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  // The public key file's text ("untrusted comment:" line and Base64 line).
  std::string public_key_text() const;
  updates::ReleaseKey key() const;
  // The signature of `content` whose trusted comment is the statement.
  std::string sign(std::string_view content, const updates::InstallerStatement& statement,
                   SignatureFault fault = SignatureFault::kNone) const;
  // The same with the statement for `content` under `name`.
  std::string sign(std::string_view content, std::string_view name,
                   SignatureFault fault = SignatureFault::kNone) const;
  // The signature of `content` with any trusted comment.
  std::string sign_with_comment(std::string_view content, const std::string& comment) const;
  // A signature over digests already taken (large files), stating them
  // under `name`.
  std::string sign_digest(const updates::InstallerDigest& digest, std::string_view name) const;
  // The file signed into FILE.sig, under its own name.
  void sign_file(const std::filesystem::path& file,
                 SignatureFault fault = SignatureFault::kNone) const;

 private:
  std::string ed25519(std::string_view message) const;
  std::string signature_text(const std::string& signature, const std::string& comment,
                             SignatureFault fault) const;
  void* key_;  // EVP_PKEY
  updates::KeyId id_{};
  std::array<unsigned char, 32> public_key_{};
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vmr::app::testing
