#pragma once
// Installers are trusted only when signed with the release key, in
// minisign's prehashed form: the signature covers the file's BLAKE2b-512
// digest, so a file of any size is checked while it streams. Every file that
// is hashed here is also hashed with SHA-256, which the download answers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vmr::app::updates {

// The refusal of every installer whose signature is missing, unreadable or
// does not verify.
inline constexpr std::string_view kBadSignatureText = "חתימת קובץ ההתקנה חסרה או אינה תקינה";
// The largest signature file read.
inline constexpr std::size_t kMaxSignatureBytes = 64 * 1024;

using KeyId = std::array<unsigned char, 8>;

// A minisign public key: "Ed", its 8-byte id and the Ed25519 key.
struct ReleaseKey {
  KeyId id{};
  std::array<unsigned char, 32> public_key{};
};

// The key in minisign's public-key form: the Base64 line alone, or the
// whole file with its "untrusted comment:" line first.
std::optional<ReleaseKey> parse_release_key(std::string_view text);

using Blake2bDigest = std::array<unsigned char, 64>;

// SHA-256 and BLAKE2b-512 of one stream of bytes, fed chunk by chunk.
class InstallerDigest {
 public:
  InstallerDigest();
  ~InstallerDigest();
  InstallerDigest(InstallerDigest&&) noexcept;
  InstallerDigest& operator=(InstallerDigest&&) noexcept;

  void update(const void* data, std::size_t size);
  // Ends both digests; call once.
  void finish();
  const Blake2bDigest& blake2b() const { return blake2b_; }
  // 64 lower-case hexadecimal digits.
  std::string sha256_hex() const;

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
  Blake2bDigest blake2b_{};
  std::array<unsigned char, 32> sha256_{};
};

// Whether the signature file's text signs the digest with the key: four
// lines in minisign's form (a "\r" before a line feed ignored), algorithm
// "ED", the key's id, the signature over the digest and the global one over
// that signature and the trusted comment.
bool signature_verifies(std::string_view signature_file, const ReleaseKey& key,
                        const Blake2bDigest& digest);

// At most kMaxSignatureBytes of a regular file (links followed); none when
// it is missing, no regular file, unreadable or larger.
std::optional<std::string> read_signature_file(const std::filesystem::path& path);

// The installer's digests, read through to its end; the system's text when
// it cannot be read.
std::expected<InstallerDigest, std::string> digest_file(const std::filesystem::path& path);

// The installer read once and checked against the signature at its name
// followed by ".sig": nothing, or kBadSignatureText (or the read's text).
std::expected<void, std::string> verify_installer(const std::filesystem::path& installer,
                                                  const ReleaseKey& key);

}  // namespace vmr::app::updates
