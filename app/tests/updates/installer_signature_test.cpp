/*
 * Checks the chain that ties an installer's bytes to a signed statement of name, version, size and
 * hash. The tests make their own keys with TestSigner, sign sample bytes and pass the signature
 * text with a finished digest to the checks, from the form of the signature and the statement
 * parser up to verify_installer(), which works on files. An absent or malformed signature and
 * altered bytes share one refusal text, while genuine bytes under another name get a text that
 * ends with the signed name.
 */
#include <gtest/gtest.h>

#include "signature_faults.hpp"
#include "shell_fixture.hpp"

namespace vmr::app::updates {
namespace {

using testing::SignatureCase;

// Feeds the content in one piece and calls finish(), so callers get a completed digest that can be
// compared or asked for its blake2b().
InstallerDigest digest_of(std::string_view content) {
  InstallerDigest d;
  d.update(content.data(), content.size());
  d.finish();
  return d;
}

// EachFaultIsRefused expects "0.40.0" back from the signed statement, so the version in this name
// and that check must change together.
constexpr const char* kName = "Velmora-0.40.0-x86_64.AppImage";

TEST(Signatures, EachFaultIsRefused) {
  const testing::TestSigner signer;
  const std::string content = "\x7f" "ELF installer bytes";
  for (const SignatureCase c : testing::kSignatureCases) {
    SCOPED_TRACE(testing::case_name(c));
    const auto text = testing::signature_for(signer, content, kName, c);
    // Without signature text there is nothing to hand to this check; the download tests cover that
    // case with a 404 response.
    if (!text) continue;
    const auto checked = check_signed_installer(*text, signer.key(), digest_of(content), kName);
    if (c == SignatureCase::kGood) {
      ASSERT_TRUE(checked.has_value()) << checked.error();
      EXPECT_EQ(checked->version, "0.40.0");
      EXPECT_EQ(checked->name, kName);
      EXPECT_EQ(checked->size, content.size());
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error(), kBadSignatureText);
    }
  }
}

// The statement binds the bytes to one name: the same genuine bytes under a
// higher version's name, or a genuine statement beside other bytes, are
// refused, each with its own text.
TEST(Signatures, TheSignedStatementBindsNameAndBytes) {
  const testing::TestSigner signer;
  const std::string old_release = "\x7f" "ELF release 0.36.0";
  const std::string signature = signer.sign(old_release, "Velmora-0.36.0-x86_64.AppImage");
  // The renamed rows keep the signed bytes, so the name alone is at fault. The altered rows keep
  // the name: 0x7f turned into 0x7e flips one bit at the same length, so the size can't give it
  // away, while the added "!" changes the length too.
  struct Case {
    const char* name;
    std::string file_name;
    std::string bytes;
    std::string outcome;  // the signed version, or the refusal
  } cases[] = {
      {"genuine", "Velmora-0.36.0-x86_64.AppImage", old_release, "0.36.0"},
      {"renamed higher", "Velmora-9.9.9-x86_64.AppImage", old_release,
       std::string(kSignedNameMismatchText) + "Velmora-0.36.0-x86_64.AppImage"},
      {"renamed without version", "Velmora.AppImage", old_release,
       std::string(kSignedNameMismatchText) + "Velmora-0.36.0-x86_64.AppImage"},
      {"a bit flipped in the file", "Velmora-0.36.0-x86_64.AppImage",
       std::string("\x7e") + old_release.substr(1), std::string(kBadSignatureText)},
      {"one byte more", "Velmora-0.36.0-x86_64.AppImage", old_release + "!",
       std::string(kBadSignatureText)},
  };
  for (const Case& c : cases) {
    const auto checked = check_signed_installer(signature, signer.key(), digest_of(c.bytes),
                                                c.file_name);
    // Success gives the version and failure the error text, so one column can hold either outcome.
    EXPECT_EQ(checked ? checked->version : checked.error(), c.outcome) << c.name;
  }
}

TEST(Signatures, StatementsAreReadStrictly) {
  const std::string hash(64, 'a');
  // Fields are separated by tabs and each key ends at a colon, so the space inside the file name
  // is part of the value.
  const std::string good = "file:Velmora 0.38.0.AppImage\tversion:0.38.0\tsize:1024\tsha256:" + hash;
  const InstallerStatement expected{"Velmora 0.38.0.AppImage", "0.38.0", 1024, hash};
  EXPECT_EQ(parse_installer_statement(good), expected);
  // A round trip: what installer_statement_text() writes must be read back by the parser as an
  // equal statement.
  EXPECT_EQ(parse_installer_statement(installer_statement_text(expected)), expected);
  // Any order, and minisign's own timestamp beside the fields.
  EXPECT_EQ(parse_installer_statement("sha256:" + hash +
                                      "\ttimestamp:1767225600\tsize:1024\tversion:0.38.0"
                                      "\tfile:Velmora 0.38.0.AppImage"),
            expected);
  EXPECT_EQ(parse_installer_statement("file:v.deb\tversion:1.2.3-beta.1\tsize:0\tsha256:" + hash)
                ->version,
            "1.2.3-beta.1");
  // Most rows differ from an acceptable statement in one respect, so each pins one rule. The size
  // 18446744073709551616 is 2^64, one more than 64 unsigned bits can hold, and "01" is refused for
  // its leading zero. A version needs three numbers, and "-" needs a suffix after it, in lower
  // case: "-beta.1" passes above, "-RC1" doesn't. The hash must be 64 lower-case digits, so
  // capitals and 63 digits both fail.
  const std::string refused[] = {
      "",
      "timestamp:1767225600\tfile:installer\thashed",
      "file:a.deb\tversion:0.38.0\tsize:1024",                            // no hash
      good + "\tversion:0.38.0",                                          // twice
      good + "\t",                                                        // empty field
      good + "\thashed",                                                  // no colon
      good + "\tsigner:someone",                                          // unknown key
      "file:a/b.deb\tversion:0.38.0\tsize:1\tsha256:" + hash,             // a folder
      "file:..\tversion:0.38.0\tsize:1\tsha256:" + hash,
      "file:\tversion:0.38.0\tsize:1\tsha256:" + hash,
      "file:a\rb.deb\tversion:0.38.0\tsize:1\tsha256:" + hash,
      "file:\xFF.deb\tversion:0.38.0\tsize:1\tsha256:" + hash,            // not UTF-8
      "file:a.deb\tversion:v0.38.0\tsize:1\tsha256:" + hash,
      "file:a.deb\tversion:0.38\tsize:1\tsha256:" + hash,
      "file:a.deb\tversion:0.38.0-\tsize:1\tsha256:" + hash,
      "file:a.deb\tversion:0.38.0-RC1\tsize:1\tsha256:" + hash,
      "file:a.deb\tversion:0.38.0\tsize:01\tsha256:" + hash,
      "file:a.deb\tversion:0.38.0\tsize:-1\tsha256:" + hash,
      "file:a.deb\tversion:0.38.0\tsize:18446744073709551616\tsha256:" + hash,
      "file:a.deb\tversion:0.38.0\tsize:1\tsha256:" + std::string(64, 'A'),
      "file:a.deb\tversion:0.38.0\tsize:1\tsha256:" + hash.substr(1),
  };
  for (const std::string& text : refused)
    EXPECT_FALSE(parse_installer_statement(text).has_value()) << text;
}

TEST(Signatures, FormOfTheFile) {
  const testing::TestSigner signer;
  const std::string content = "payload";
  const std::string good = signer.sign(content, kName);
  // Checks the signature alone against the key and the BLAKE2b digest, without comparing a file
  // name.
  const auto verifies = [&](const std::string& text) {
    return signature_verifies(text, signer.key(), digest_of(content).blake2b());
  };
  std::string crlf;
  // Puts a carriage return before each line feed, as a Windows editor or transfer might, and
  // copies the other characters unchanged.
  for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(verifies(crlf));
  EXPECT_TRUE(verifies(good.substr(0, good.size() - 1)));  // no final line feed
  EXPECT_FALSE(verifies(good + "extra line\n"));
  EXPECT_FALSE(verifies(good.substr(good.find('\n') + 1)));  // untrusted comment missing
  EXPECT_FALSE(verifies(""));
  // A second signer has a different key, so a well-formed signature over the right bytes must
  // still fail.
  const testing::TestSigner other;
  EXPECT_FALSE(signature_verifies(good, other.key(), digest_of(content).blake2b()));
  // Runs the same CRLF text through the full check, where the statement is parsed as well, so no
  // carriage return may be left on its line.
  EXPECT_TRUE(check_signed_installer(crlf, signer.key(), digest_of(content), kName));
}

TEST(Signatures, KeyInMinisignForm) {
  const testing::TestSigner signer;
  const std::string text = signer.public_key_text();
  // Cuts out what lies between the first and the last line feed, which is the key line without its
  // comment. With line feeds at 10 and 67 it takes 67 - 10 - 1 = 56 characters from position 11.
  const std::string line = text.substr(text.find('\n') + 1, text.rfind('\n') - text.find('\n') - 1);
  for (const std::string& form : {text, line}) {
    const auto key = parse_release_key(form);
    ASSERT_TRUE(key) << form;
    EXPECT_EQ(key->id, signer.key().id);
    EXPECT_EQ(key->public_key, signer.key().public_key);
  }
  EXPECT_FALSE(parse_release_key(""));
  EXPECT_FALSE(parse_release_key("RWQ"));
  // Four Base64 characters encode three bytes, so the shortened text can still be decoded and must
  // be refused for its length.
  EXPECT_FALSE(parse_release_key(line.substr(0, line.size() - 4)));
}

TEST(Signatures, InstallerBesideItsSignatureFile) {
  const testing::TempDir dir;
  const testing::TestSigner signer;
  const auto installer = dir.path / "Velmora-0.38.0.AppImage";
  testing::write_file(installer, "\x7f" "ELF program");
  // No signature file exists yet, and that gives the same text as a bad signature.
  EXPECT_EQ(verify_installer(installer, signer.key()).error(), kBadSignatureText);
  signer.sign_file(installer);
  const auto verified = verify_installer(installer, signer.key());
  ASSERT_TRUE(verified.has_value()) << verified.error();
  EXPECT_EQ(verified->version, "0.38.0");
  // The same bytes and signature under a higher version's name.
  const auto renamed = dir.path / "Velmora-9.9.9.AppImage";
  std::filesystem::copy_file(installer, renamed);
  // The suffix is added to the whole name and doesn't replace the extension, giving
  // "Velmora-9.9.9.AppImage.sig".
  std::filesystem::copy_file(installer.string() + ".sig", renamed.string() + ".sig");
  EXPECT_EQ(verify_installer(renamed, signer.key()).error(),
            std::string(kSignedNameMismatchText) + "Velmora-0.38.0.AppImage");
  // Over the cap: refused before a byte is hashed.
  EXPECT_EQ(verify_installer(installer, signer.key(), 4).error(), kTooLargeText);
  // A signature that is a folder is no signature.
  std::filesystem::remove(installer.string() + ".sig");
  // The signature file has to be removed first, since a directory can't be created where a file of
  // that name exists.
  std::filesystem::create_directory(installer.string() + ".sig");
  EXPECT_EQ(verify_installer(installer, signer.key()).error(), kBadSignatureText);
}

}  // namespace
}  // namespace vmr::app::updates
