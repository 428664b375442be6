#pragma once
// Installers are trusted only when signed with the release key, in
// minisign's prehashed form: the signature covers the file's BLAKE2b-512
// digest, so a file of any size is checked while it streams. Every file that
// is hashed here is also hashed with SHA-256, which the download answers.
//
// The bytes alone say nothing of which release they are, and a file's name
// is anyone's to change: the signature's trusted comment, which the global
// signature covers, is a statement binding the bytes to the release's file
// name and version,
//
//   file:Velmora-0.38.0-x86_64.AppImage<TAB>version:0.38.0<TAB>size:104857600<TAB>sha256:<64 hex>
//
// (fields separated by one tab, in any order; minisign's own "timestamp:"
// may stand among them). An installer is trusted only under the signed name,
// and is judged by the signed version.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vmr::app::updates {

// The refusal of every installer whose signature is missing, unreadable or
// does not verify.
inline constexpr std::string_view kBadSignatureText = "חתימת קובץ ההתקנה חסרה או אינה תקינה";
// An installer over the size cap, and a path that holds no regular file.
inline constexpr std::string_view kTooLargeText = "קובץ ההתקנה חורג מהגודל המרבי המותר";
inline constexpr std::string_view kInstallerMissingText = "קובץ ההתקנה לא נמצא";
// The refusal of a genuine installer whose file name is not the signed one
// (a past release renamed to pass for a newer one); the signed name follows.
inline constexpr std::string_view kSignedNameMismatchText =
    "שם קובץ ההתקנה אינו תואם את השם החתום: ";
// The largest signature file read.
inline constexpr std::size_t kMaxSignatureBytes = 64 * 1024;
// The largest installer hashed: the download's cap.
inline constexpr std::uint64_t kMaxInstallerBytes = std::uint64_t{512} << 20;

// What a release signature states about the one file it signs.
struct InstallerStatement {
  std::string name;     // the file's name, no folder
  std::string version;  // digits "." digits "." digits, optionally "-" and [a-z0-9.]
  std::uint64_t size = 0;
  std::string sha256;   // 64 lower-case hexadecimal digits
  bool operator==(const InstallerStatement&) const = default;
};

// The statement in a trusted comment; none unless it holds each of the four
// fields exactly once, well-formed, and nothing else but a timestamp.
std::optional<InstallerStatement> parse_installer_statement(std::string_view comment);
// The trusted comment that states it, in the order shown above.
std::string installer_statement_text(const InstallerStatement& statement);

// The trusted comment of a signature file's text, unverified; none when the
// text is not in minisign's four-line form.
std::optional<std::string_view> signature_trusted_comment(std::string_view signature_file);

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
  // The bytes fed so far.
  std::uint64_t size() const { return size_; }
  const Blake2bDigest& blake2b() const { return blake2b_; }
  // 64 lower-case hexadecimal digits.
  std::string sha256_hex() const;

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
  Blake2bDigest blake2b_{};
  std::uint64_t size_ = 0;
  std::array<unsigned char, 32> sha256_{};
};

// Whether the signature file's text signs the digest with the key: four
// lines in minisign's form (a "\r" before a line feed ignored), algorithm
// "ED", the key's id, the signature over the digest and the global one over
// that signature and the trusted comment.
bool signature_verifies(std::string_view signature_file, const ReleaseKey& key,
                        const Blake2bDigest& digest);

// The name an installer is kept under: each character that is not an ASCII
// letter or digit, "-" or ".", one "_" (a character of several bytes too).
// Names are compared in this form, so a release's name still matches the
// file a download or a copy made of it; digits and dots, and so the version
// a name carries, are kept as they are.
std::string safe_installer_name(std::string_view name);

// The statement of a signature that verifies over the digest, checked
// against the file it came with: its name (in the safe form), and the size
// and SHA-256 the digest took. kBadSignatureText for a signature that does not verify, holds
// no statement, or states another size or hash; kSignedNameMismatchText and
// the signed name for a file under another name.
std::expected<InstallerStatement, std::string> check_signed_installer(
    std::string_view signature_file, const ReleaseKey& key, const InstallerDigest& digest,
    std::string_view file_name);

// At most kMaxSignatureBytes of a regular file (links followed); none when
// it is missing, no regular file, unreadable or larger.
std::optional<std::string> read_signature_file(const std::filesystem::path& path);

// The digests of a regular file of at most `limit` bytes, read through to its
// end (opened without blocking, so nothing in an installer's place can hold
// the read); the system's text when it cannot be read, kInstallerMissingText
// for what is no regular file, kTooLargeText beyond the limit.
std::expected<InstallerDigest, std::string> digest_file(const std::filesystem::path& path,
                                                        std::uint64_t limit = kMaxInstallerBytes);

// The same over an open descriptor, from its position to its end. `go_on`,
// asked before each block, stops the read with kHashingStoppedText.
inline constexpr std::string_view kHashingStoppedText = "hashing stopped";
std::expected<InstallerDigest, std::string> digest_descriptor(
    int fd, std::uint64_t limit, const std::function<bool()>& go_on = {});

// The statement a signature file's text holds, not yet verified, so that
// nothing is read for a signature that cannot hold one and the read stops at
// the signed size: kBadSignatureText when it holds none, kTooLargeText when it
// states more than `limit` bytes.
std::expected<InstallerStatement, std::string> stated_installer(std::string_view signature_file,
                                                                std::uint64_t limit);

// The installer read once and checked against the signature at its name
// followed by ".sig": the signed statement, or the refusal of
// check_signed_installer (or the read's text).
std::expected<InstallerStatement, std::string> verify_installer(
    const std::filesystem::path& installer, const ReleaseKey& key,
    std::uint64_t limit = kMaxInstallerBytes);

}  // namespace vmr::app::updates
