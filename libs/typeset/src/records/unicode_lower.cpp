/*
 * Lower-cases UTF-8 text by way of ICU's UTF-16 strings, in one variant after trimming white space
 * from both ends.
 */
#include "records/unicode_lower.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vmr::typeset {
namespace {

icu::UnicodeString from_utf8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string lowered_utf8(icu::UnicodeString s) {
  // The root locale keeps the result independent of the machine's settings; under a Turkish
  // locale, "I" would become a dotless ı.
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
  return lowered_utf8(from_utf8(utf8));
}

std::string trimmed_unicode_lower(std::string_view utf8) {
  const icu::UnicodeString s = from_utf8(utf8);
  int32_t start = 0;
  int32_t end = s.length();
  while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
  while (end > start) {
    // Steps back a whole code point, so a surrogate pair is never split. Text of white space alone
    // ends with start equal to end and gives an empty string.
    const int32_t last = s.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(s.char32At(last))) break;
    end = last;
  }
  return lowered_utf8(icu::UnicodeString(s, start, end - start));
}

}  // namespace vmr::typeset
