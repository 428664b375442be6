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
};

inline constexpr SignatureCase kSignatureCases[] = {
    SignatureCase::kGood,          SignatureCase::kChangedByte,    SignatureCase::kWrongKeyId,
    SignatureCase::kLegacyAlgorithm, SignatureCase::kAlteredComment, SignatureCase::kMissing,
    SignatureCase::kOversized};

inline std::string_view case_name(SignatureCase c) {
  switch (c) {
    case SignatureCase::kGood: return "good";
    case SignatureCase::kChangedByte: return "changed byte";
    case SignatureCase::kWrongKeyId: return "wrong key id";
    case SignatureCase::kLegacyAlgorithm: return "legacy Ed";
    case SignatureCase::kAlteredComment: return "altered trusted comment";
    case SignatureCase::kMissing: return "missing";
    case SignatureCase::kOversized: return "oversized";
  }
  return "";
}

// The signature text for `content` in the given case; none for kMissing.
// kChangedByte signs content that differs from `content` in one byte.
inline std::optional<std::string> signature_for(const TestSigner& signer, std::string content,
                                                SignatureCase c) {
  switch (c) {
    case SignatureCase::kGood: return signer.sign(content);
    case SignatureCase::kChangedByte:
      content[content.size() / 2] ^= 1;
      return signer.sign(content);
    case SignatureCase::kWrongKeyId: return signer.sign(content, SignatureFault::kWrongKeyId);
    case SignatureCase::kLegacyAlgorithm:
      return signer.sign(content, SignatureFault::kLegacyAlgorithm);
    case SignatureCase::kAlteredComment:
      return signer.sign(content, SignatureFault::kAlteredComment);
    case SignatureCase::kMissing: return std::nullopt;
    case SignatureCase::kOversized: {
      // A good signature, padded past the bound in its untrusted comment.
      std::string text = signer.sign(content);
      text.insert(text.find('\n'), std::string(64 * 1024, 'x'));
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace vmr::app::testing
