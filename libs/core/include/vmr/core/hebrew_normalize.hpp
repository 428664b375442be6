#pragma once
// Hebrew text normalisation: NFC, then every run of Hebrew marks in one fixed
// order by class (shin/sin dot, dagesh/rafe, vowel, meteg, accents, upper and
// lower dots and varika), so that texts differing only in mark order become equal.
#include <string>
#include <string_view>

namespace vmr::core {

// Never fails; invalid UTF-8 comes out with U+FFFD in place of bad bytes.
std::string normalize_hebrew_text(std::string_view text);

}  // namespace vmr::core
