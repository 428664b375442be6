// Finding holy names in pointed or plain text, and the letter comparisons
// the shield makes.
#include <algorithm>
#include <array>

#include "hebrew_chars.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace vmr::plugins {
namespace {

// Matches names against decoded text character by character. The search copies everything except
// marks and word joiners into a list that remembers original indices, compares the names against
// that list, and reports positions in the full text. The two helpers keep no state and work on
// words already decoded: one reduces a word to its letters, the other tests such letters against a
// list of names.
constexpr std::array<std::u32string_view, 7> kDiagnosticNames = {
    U"יהוה", U"אלהים", U"אלוהים", U"אהיה", U"שדי", U"צבאות", U"אדני",
};

struct Entry {
  char32_t c;
  std::size_t index;  // in the whole text
};

}  // namespace

std::vector<HolyNameOccurrence> find_names(std::string_view text,
                                           std::span<const std::u32string_view> names) {
  const std::vector<char32_t> chars = core::collect_chars(text);
  // Spaces and signs stay in the list, so that no match runs across them.
  std::vector<Entry> entries;
  entries.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (!is_mark_or_joiner(chars[i])) entries.push_back({chars[i], i});

  std::vector<HolyNameOccurrence> out;
  for (const std::u32string_view name : names) {
    // An empty name would match at every position, and at p == entries.size() the read of
    // entries[p] below would run past the end.
    if (name.empty() || name.size() > entries.size()) continue;
    for (std::size_t p = 0; p + name.size() <= entries.size(); ++p) {
      bool equal = true;
      for (std::size_t k = 0; k < name.size() && equal; ++k) equal = entries[p + k].c == name[k];
      if (!equal) continue;
      const std::size_t after = p + name.size();
      // With name letters at indices 0 to 3, a mark at 4 and a space at 5, the end is 5 and the
      // length 5.
      const std::size_t end = after < entries.size() ? entries[after].index : chars.size();
      out.push_back({utf8::from_u32(name), entries[p].index, end - entries[p].index});
    }
  }
  std::ranges::stable_sort(out, [](const HolyNameOccurrence& a, const HolyNameOccurrence& b) {
    if (a.start != b.start) return a.start < b.start;
    return a.length > b.length;
  });
  return out;
}

std::vector<HolyNameOccurrence> find_holy_names(std::string_view text) {
  return find_names(text, kDiagnosticNames);
}

std::u32string hebrew_letters_only(std::u32string_view word) {
  std::u32string letters;
  for (const char32_t c : word) {
    if (is_hebrew_letter(c)) {
      letters += c;
    } else if (!is_mark_or_joiner(c)) {
      return {};
    }
  }
  return letters;
}

bool matches_with_prefixes(std::u32string_view letters,
                           std::span<const std::u32string_view> names) {
  // The undropped word is tried first, so "שדי" matches although ש is itself a prefix letter;
  // "ושדי" matches after one drop.
  for (std::size_t dropped = 0; dropped <= 2 && dropped <= letters.size(); ++dropped) {
    if (dropped > 0 && !is_prefix_letter(letters[dropped - 1])) return false;
    const std::u32string_view rest = letters.substr(dropped);
    if (std::ranges::find(names, rest) != names.end()) return true;
  }
  return false;
}

}  // namespace vmr::plugins
