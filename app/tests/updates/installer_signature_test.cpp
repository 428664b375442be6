#include <gtest/gtest.h>

#include "signature_faults.hpp"
#include "shell_fixture.hpp"

namespace vmr::app::updates {
namespace {

using testing::SignatureCase;

Blake2bDigest digest_of(std::string_view content) {
  InstallerDigest d;
  d.update(content.data(), content.size());
  d.finish();
  return d.blake2b();
}

TEST(Signatures, EachFaultIsRefused) {
  const testing::TestSigner signer;
  const std::string content = "\x7f" "ELF installer bytes";
  for (const SignatureCase c : testing::kSignatureCases) {
    const auto text = testing::signature_for(signer, content, c);
    const bool verifies = text && signature_verifies(*text, signer.key(), digest_of(content));
    EXPECT_EQ(verifies, c == SignatureCase::kGood) << testing::case_name(c);
  }
}

TEST(Signatures, FormOfTheFile) {
  const testing::TestSigner signer;
  const std::string content = "payload";
  const std::string good = signer.sign(content);
  const auto verifies = [&](const std::string& text) {
    return signature_verifies(text, signer.key(), digest_of(content));
  };
  std::string crlf;
  for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verifies(crlf));
  EXPECT_TRUE(verifies(good.substr(0, good.size() - 1)));  // no final line feed
  EXPECT_FALSE(verifies(good + "extra line\n"));
  EXPECT_FALSE(verifies(good.substr(good.find('\n') + 1)));  // untrusted comment missing
  EXPECT_FALSE(verifies(""));
  const testing::TestSigner other;
  EXPECT_FALSE(signature_verifies(good, other.key(), digest_of(content)));
}

TEST(Signatures, KeyInMinisignForm) {
  const testing::TestSigner signer;
  const std::string text = signer.public_key_text();
  const std::string line = text.substr(text.find('\n') + 1, text.rfind('\n') - text.find('\n') - 1);
  for (const std::string& form : {text, line}) {
    const auto key = parse_release_key(form);
    ASSERT_TRUE(key) << form;
    EXPECT_EQ(key->id, signer.key().id);
    EXPECT_EQ(key->public_key, signer.key().public_key);
  }
  EXPECT_FALSE(parse_release_key(""));
  EXPECT_FALSE(parse_release_key("RWQ"));
  EXPECT_FALSE(parse_release_key(line.substr(0, line.size() - 4)));
}

TEST(Signatures, InstallerBesideItsSignatureFile) {
  const testing::TempDir dir;
  const testing::TestSigner signer;
  const auto installer = dir.path / "Velmora-0.38.0.AppImage";
  testing::write_file(installer, "\x7f" "ELF program");
  EXPECT_EQ(verify_installer(installer, signer.key()).error(), kBadSignatureText);
  signer.sign_file(installer);
  EXPECT_TRUE(verify_installer(installer, signer.key()));
  // A signature that is a folder is no signature.
  std::filesystem::remove(installer.string() + ".sig");
  std::filesystem::create_directory(installer.string() + ".sig");
  EXPECT_EQ(verify_installer(installer, signer.key()).error(), kBadSignatureText);
}

}  // namespace
}  // namespace vmr::app::updates
