#pragma once
// The ways an installer's signature can fail, shared by the download, the
// scan and the launch: each road must refuse every one of them.
#include <string>
#include <string_view>

#include "test_signer.hpp"

namespace vmr::app::testing {

enum class SignatureCase {
  kGood,
  kChangedByte,       // the file changed after signing
  kWrongKeyId,
  kLegacyAlgorithm,
  kAlteredComment,
  kMissing,
  kOversized,         // beyond the 64 KiB a signature may take
  kNoStatement,       // genuine, minisign's default comment: no name nor version
  kRaisedVersion,     // a bit of the statement's version flipped after signing
  kAnotherFile,       // genuine, its statement the size and hash of other bytes
};

inline constexpr SignatureCase kSignatureCases[] = {
    SignatureCase::kGood,           SignatureCase::kChangedByte,     SignatureCase::kWrongKeyId,
    SignatureCase::kLegacyAlgorithm, SignatureCase::kAlteredComment, SignatureCase::kMissing,
    SignatureCase::kOversized,      SignatureCase::kNoStatement,     SignatureCase::kRaisedVersion,
    SignatureCase::kAnotherFile};

inline std::string_view case_name(SignatureCase c) {
  switch (c) {
    case SignatureCase::kGood: return "good";
    case SignatureCase::kChangedByte: return "changed byte";
    case SignatureCase::kWrongKeyId: return "wrong key id";
    case SignatureCase::kLegacyAlgorithm: return "legacy Ed";
    case SignatureCase::kAlteredComment: return "altered trusted comment";
    case SignatureCase::kMissing: return "missing";
    case SignatureCase::kOversized: return "oversized";
    case SignatureCase::kNoStatement: return "no statement";
    case SignatureCase::kRaisedVersion: return "version raised in the statement";
    case SignatureCase::kAnotherFile: return "statement of another file";
  }
  return "";
}

// The signature text for `content` under `name` in the given case; none for
// kMissing. kChangedByte signs content that differs from `content` in one
// byte.
inline std::optional<std::string> signature_for(const TestSigner& signer, std::string content,
                                                const std::string& name, SignatureCase c) {
  switch (c) {
    case SignatureCase::kGood: return signer.sign(content, name);
    case SignatureCase::kChangedByte: {
      const std::string signed_content = content;
      content[content.size() / 2] ^= 1;
      // The statement is the file's; the signed bytes are not.
      return signer.sign(content, statement_for(signed_content, name));
    }
    case SignatureCase::kWrongKeyId: return signer.sign(content, name, SignatureFault::kWrongKeyId);
    case SignatureCase::kLegacyAlgorithm:
      return signer.sign(content, name, SignatureFault::kLegacyAlgorithm);
    case SignatureCase::kAlteredComment:
      return signer.sign(content, name, SignatureFault::kAlteredComment);
    case SignatureCase::kMissing: return std::nullopt;
    case SignatureCase::kOversized: {
      // A good signature, padded past the bound in its untrusted comment.
      std::string text = signer.sign(content, name);
      text.insert(text.find('\n'), std::string(64 * 1024, 'x'));
      return text;
    }
    case SignatureCase::kNoStatement:
      return signer.sign_with_comment(content, "timestamp:1767225600\tfile:" + name + "\thashed");
    case SignatureCase::kRaisedVersion: {
      std::string text = signer.sign(content, name);
      const auto at = text.find("\tversion:") + 9;
      text[at] ^= 0x08;  // "0" becomes "8"
      return text;
    }
    case SignatureCase::kAnotherFile:
      return signer.sign(content, statement_for(content + "more", name));
  }
  return std::nullopt;
}

}  // namespace vmr::app::testing
