/*
 * Brings text to NFC and then puts each run of Hebrew marks into one fixed order. Marks are held
 * in a pending list until a character of class 0 arrives or the text ends; then they are sorted by
 * class and written. NFC must come first, since its own reordering would undo the sort: it leaves
 * patah, dagesh, shin dot after a shin, and the sort turns that into shin dot, dagesh, patah.
 */
#include "vmr/core/hebrew_normalize.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "vmr/base/utf8.hpp"

namespace vmr::core {
namespace {

// Mark class of a Hebrew combining mark, 0 for everything else.
std::uint8_t mark_class(char32_t cp) {
  // The class is a sort rank, lower ones being written first; 0 ends the cluster.
  if (cp == 0x05C1 || cp == 0x05C2) return 1;                      // shin dot, sin dot
  if (cp == 0x05BC || cp == 0x05BF) return 2;                      // dagesh / mapiq, rafe
  if ((cp >= 0x05B0 && cp <= 0x05BB) || cp == 0x05C7) return 3;    // vowel points, qamats qatan
  if (cp == 0x05BD) return 4;                                      // meteg
  if (cp >= 0x0591 && cp <= 0x05AF) return 5;                      // accents, masora circle
  if (cp == 0x05C4 || cp == 0x05C5 || cp == 0xFB1E) return 6;      // upper/lower dot, varika
  return 0;
}

struct PendingMark {
  std::uint32_t position;
  std::uint8_t mark_class;
  char32_t code_point;
};

void sort_mark_cluster(std::vector<PendingMark>& pending, std::string& out) {
  if (pending.size() >= 2) {
    // Stable, so marks of one class, such as two accents, keep their NFC order.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingMark& a, const PendingMark& b) { return a.mark_class < b.mark_class; });
  }
  for (const PendingMark& m : pending) utf8::append(out, m.code_point);
  pending.clear();
}

// NFC through ICU; the input with bad bytes replaced when ICU cannot do it.
std::u32string to_nfc(std::string_view text) {
  // ICU lengths are signed 32-bit, so longer text takes the fallback: it is not composed, but its
  // marks are still sorted.
  if (text.size() <= static_cast<std::size_t>(INT32_MAX)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
      const icu::UnicodeString source =
          icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
      const icu::UnicodeString normalized = nfc->normalize(source, status);
      if (U_SUCCESS(status)) {
        std::u32string out;
        out.reserve(static_cast<std::size_t>(normalized.length()));
        // Steps by code point, so a surrogate pair becomes one element.
        for (int32_t i = 0; i < normalized.length(); i = normalized.moveIndex32(i, 1))
          out.push_back(static_cast<char32_t>(normalized.char32At(i)));
        return out;
      }
    }
  }
  return utf8::to_u32(text);
}

}  // namespace

std::string normalize_hebrew_text(std::string_view text) {
  const std::u32string nfc = to_nfc(text);
  std::string out;
  out.reserve(text.size());
  std::vector<PendingMark> pending;
  std::uint32_t position = 0;
  for (char32_t cp : nfc) {
    if (const std::uint8_t cls = mark_class(cp)) {
      pending.push_back({position, cls, cp});
    } else {
      sort_mark_cluster(pending, out);
      utf8::append(out, cp);
    }
    ++position;
  }
  // Marks at the very end have no later character to flush them.
  sort_mark_cluster(pending, out);
  return out;
}

}  // namespace vmr::core
