// The signed statement's readers on any text: the trusted comment of a
// signature file, the statement in it, and the whole check of a signature
// against a digest. Nothing may crash; a statement that reads writes back
// to the same text and reads again the same; a random signature never
// verifies.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer_signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace up = vmr::app::updates;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto statement = up::parse_installer_statement(text)) {
    const std::string written = up::installer_statement_text(*statement);
    const auto again = up::parse_installer_statement(written);
    if (!again || *again != *statement) std::abort();
    if (statement->name.empty() || statement->sha256.size() != 64) std::abort();
  }
  // The text as a whole signature file, its comment read the same way.
  if (const auto comment = up::signature_trusted_comment(text))
    (void)up::parse_installer_statement(*comment);
  up::ReleaseKey key;
  key.public_key.fill(0x42);
  up::InstallerDigest digest;
  digest.update(text.data(), text.size());
  digest.finish();
  if (up::check_signed_installer(text, key, digest, "Velmora-0.38.0-x86_64.AppImage"))
    std::abort();
  (void)up::safe_installer_name(text);
  return 0;
}
