/*
 * Makes an Ed25519 key pair for a test and produces minisign-style public key and signature texts
 * from it. The signing entry points hash or take over a BLAKE2b-512 digest, sign it, and hand the
 * raw signature with a trusted comment to one function that lays out the four lines. That function
 * signs a second time, over signature plus comment, which binds the two together. A chosen fault
 * spoils one element while the rest stays well formed, so a test can tell which check refused it.
 * The key and id are set once, in the constructor.
 */
#include "test_signer.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base64.hpp"
#include "offline_installers.hpp"

namespace vmr::app::testing {

namespace {

std::string blake2b512(std::string_view content) {
  unsigned char digest[64];
  unsigned int n = 0;
  EVP_Digest(content.data(), content.size(), digest, &n, EVP_blake2b512(), nullptr);
  return {reinterpret_cast<char*>(digest), n};
}

// The hex is read only after finish(), once all the content has gone in.
std::string sha256_hex(std::string_view content) {
  updates::InstallerDigest d;
  d.update(content.data(), content.size());
  d.finish();
  return d.sha256_hex();
}

}  // namespace

updates::InstallerStatement statement_for(std::string_view content, std::string name,
                                          std::optional<std::string> version) {
  // The version is taken from the name before the name is moved into the result; the other order
  // would parse a moved-from string.
  if (!version) version = updates::installer_name_version(name).value_or("0.0.0");
  return {std::move(name), std::move(*version), content.size(), sha256_hex(content)};
}

// Binary mode keeps the bytes as they are on disk, as hashes are taken over them. A file that
// can't be opened gives an empty string, not an exception.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TestSigner::TestSigner() {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1)
    throw std::runtime_error("Ed25519 key generation");
  EVP_PKEY_CTX_free(ctx);
  key_ = key;
  std::size_t len = public_key_.size();
  EVP_PKEY_get_raw_public_key(key, public_key_.data(), &len);
  // The id is random and not derived from the key, so it has to travel beside the key in the
  // public key text and in signatures.
  RAND_bytes(id_.data(), static_cast<int>(id_.size()));
}

TestSigner::~TestSigner() {
  EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

std::string TestSigner::public_key_text() const {
  // The public key carries "Ed" even though normal signatures here are marked "ED": the mark on a
  // signature says what was signed, the one here names the key type.
  std::string raw = "Ed";
  raw.append(reinterpret_cast<const char*>(id_.data()), id_.size());
  raw.append(reinterpret_cast<const char*>(public_key_.data()), public_key_.size());
  return "untrusted comment: minisign public key\n" + base64_encode(raw) + "\n";
}

updates::ReleaseKey TestSigner::key() const {
  return {id_, public_key_};
}

std::string TestSigner::ed25519(std::string_view message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char sig[64];
  std::size_t len = sizeof sig;
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_));
  EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                 message.size());
  EVP_MD_CTX_free(ctx);
  return {reinterpret_cast<char*>(sig), len};
}

// Needs a digest that is already finished, since it only reads the size and both hashes. The
// content itself is never needed, so a large file can be signed without holding it in memory.
std::string TestSigner::sign_digest(const updates::InstallerDigest& digest,
                                    std::string_view name) const {
  updates::InstallerStatement s;
  s.name = name;
  s.version = updates::installer_name_version(s.name).value_or("0.0.0");
  s.size = digest.size();
  s.sha256 = digest.sha256_hex();
  const auto& d = digest.blake2b();
  return signature_text(ed25519({reinterpret_cast<const char*>(d.data()), d.size()}),
                        updates::installer_statement_text(s), SignatureFault::kNone);
}

std::string TestSigner::sign(std::string_view content, const updates::InstallerStatement& statement,
                             SignatureFault fault) const {
  // The legacy form signs the content itself, so the signature really matches its "Ed" mark and
  // the algorithm is the only thing out of order.
  const bool legacy = fault == SignatureFault::kLegacyAlgorithm;
  return signature_text(ed25519(legacy ? std::string(content) : blake2b512(content)),
                        updates::installer_statement_text(statement), fault);
}

std::string TestSigner::sign_with_comment(std::string_view content,
                                         const std::string& comment) const {
  return signature_text(ed25519(blake2b512(content)), comment, SignatureFault::kNone);
}

std::string TestSigner::sign(std::string_view content, std::string_view name,
                             SignatureFault fault) const {
  return sign(content, statement_for(content, std::string(name)), fault);
}

std::string TestSigner::signature_text(const std::string& signature, const std::string& comment,
                                       SignatureFault fault) const {
  const bool legacy = fault == SignatureFault::kLegacyAlgorithm;
  std::string line = legacy ? "Ed" : "ED";
  updates::KeyId id = id_;
  // XOR with a non-zero value always changes the byte, so the id differs from the signer's own
  // while the signature is still made with the real key.
  if (fault == SignatureFault::kWrongKeyId) id[0] ^= 0x5A;
  line.append(reinterpret_cast<const char*>(id.data()), id.size());
  line += signature;
  // minisign's -t puts the statement in place of its default comment.
  std::string trusted = comment;
  // Signed before the comment is altered. With kAlteredComment the file signature therefore still
  // holds and only this second signature fails to match.
  const std::string global = ed25519(signature + trusted);
  if (fault == SignatureFault::kAlteredComment) trusted += " (altered)";
  return "untrusted comment: signature from minisign secret key\n" + base64_encode(line) +
         "\ntrusted comment: " + trusted + "\n" + base64_encode(global) + "\n";
}

void TestSigner::sign_file(const std::filesystem::path& file, SignatureFault fault) const {
  // The signature lands beside the file, a.deb giving a.deb.sig, and the statement holds the bare
  // file name without its directory.
  write_file(file.string() + ".sig", sign(read_file(file), file.filename().string(), fault));
}

}  // namespace vmr::app::testing
