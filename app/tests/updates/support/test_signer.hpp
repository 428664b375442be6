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

class TestSigner {
 public:
  TestSigner();
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  // The public key file's text ("untrusted comment:" line and Base64 line).
  std::string public_key_text() const;
  updates::ReleaseKey key() const;
  std::string sign(std::string_view content, SignatureFault fault = SignatureFault::kNone) const;
  // A signature over a BLAKE2b-512 digest already taken (large files).
  std::string sign_digest(const updates::Blake2bDigest& digest) const;
  // The file signed into FILE.sig.
  void sign_file(const std::filesystem::path& file,
                 SignatureFault fault = SignatureFault::kNone) const;

 private:
  std::string ed25519(std::string_view message) const;
  std::string signature_text(const std::string& signature, SignatureFault fault) const;
  void* key_;  // EVP_PKEY
  updates::KeyId id_{};
  std::array<unsigned char, 32> public_key_{};
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vmr::app::testing
