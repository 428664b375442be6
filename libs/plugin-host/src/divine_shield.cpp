// The divine-name shield: no line break inside a joined holy name (word
// joiners around its hyphen or maqaf) or between the words of a fixed name
// pair (a no-break space).
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "hebrew_chars.hpp"
#include "plugin_log.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace vmr::plugins {
namespace {

constexpr std::array<std::u32string_view, 14> kShieldNames = {
    U"יהוה",  U"יה",   U"אלהים", U"אלוהים", U"אלהינו", U"אלוהינו", U"אלהי",
    U"אלוהי", U"אלוה", U"אל",    U"אדני",   U"שדי",    U"צבאות",   U"אהיה",
};

// A second word and the first words (prefix letters allowed) that it pairs with.
struct NamePair {
  std::u32string_view second;
  std::span<const std::u32string_view> firsts;
};
constexpr std::array<std::u32string_view, 1> kEl = {U"אל"};
constexpr std::array<std::u32string_view, 1> kAdonai = {U"אדני"};
constexpr std::array<std::u32string_view, 1> kTetragrammaton = {U"יהוה"};
constexpr std::array<std::u32string_view, 6> kBeforeTzevaot = {
    U"יהוה", U"אדני", U"אלהי", U"אלוהי", U"אלהים", U"אלוהים",
};
constexpr std::array<NamePair, 8> kNamePairs = {{
    {U"שדי", kEl},
    {U"יהוה", kAdonai},
    {U"עליון", kEl},
    {U"צבאות", kBeforeTzevaot},
    {U"אלהים", kTetragrammaton},
    {U"אלוהים", kTetragrammaton},
    {U"אלהינו", kTetragrammaton},
    {U"אלוהינו", kTetragrammaton},
}};

constexpr bool is_word_char(char32_t c) {
  return is_hebrew_letter(c) || is_mark_or_joiner(c) || c == U'\'' || is_joining_mark(c) ||
         c == kGeresh;
}

struct Run {
  std::size_t begin;
  std::size_t end;
  bool word;
};

std::vector<Run> split_runs(std::span<const char32_t> chars) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < chars.size();) {
    const bool word = is_word_char(chars[i]);
    std::size_t j = i + 1;
    while (j < chars.size() && is_word_char(chars[j]) == word) ++j;
    runs.push_back({i, j, word});
    i = j;
  }
  return runs;
}

// A prefix form of he with an apostrophe or geresh ("ב-ה'", "וב־ה׳"), or
// letters that are a shield name with up to two prefix letters.
bool is_joined_holy_name(std::span<const char32_t> run) {
  std::u32string bare;     // marks and joiners dropped
  std::u32string letters;  // letters alone
  bool all_plain = true;   // no apostrophe, geresh or other sign
  for (const char32_t c : run) {
    if (!is_mark_or_joiner(c)) bare += c;
    if (is_hebrew_letter(c)) letters += c;
    if (!is_hebrew_letter(c) && !is_mark_or_joiner(c) && !is_joining_mark(c)) all_plain = false;
  }
  const std::size_t n = bare.size();
  if (n >= 4 && is_joining_mark(bare[n - 3]) && bare[n - 2] == U'ה' &&
      (bare[n - 1] == U'\'' || bare[n - 1] == kGeresh)) {
    if (std::ranges::all_of(bare.begin(), bare.end() - 3, is_prefix_letter)) return true;
  }
  return all_plain && !letters.empty() && matches_with_prefixes(letters, kShieldNames);
}

bool is_name_pair(std::span<const char32_t> first, std::span<const char32_t> second) {
  // The second word first: it rules out nearly every space of a text.
  const std::u32string b = hebrew_letters_only({second.data(), second.size()});
  if (std::ranges::none_of(kNamePairs, [&b](const NamePair& pair) { return b == pair.second; }))
    return false;
  const std::u32string a = hebrew_letters_only({first.data(), first.size()});
  if (a.empty()) return false;
  for (const NamePair& pair : kNamePairs)
    if (b == pair.second && matches_with_prefixes(a, pair.firsts)) return true;
  return false;
}

// Exactly one joiner on each side of every joining mark: those already
// beside one are taken out first, then each mark gets its pair.
void protect(std::span<const char32_t> chars, const Run& run, std::u32string& out,
             std::vector<TextChange>& changes) {
  for (std::size_t i = run.begin; i < run.end; ++i) {
    const char32_t c = chars[i];
    if (c == kWordJoiner && ((i > run.begin && is_joining_mark(chars[i - 1])) ||
                             (i + 1 < run.end && is_joining_mark(chars[i + 1])))) {
      changes.push_back({i, false});
      continue;
    }
    if (is_joining_mark(c)) {
      changes.push_back({i, true});
      changes.push_back({i + 1, true});
      out += kWordJoiner;
      out += c;
      out += kWordJoiner;
      continue;
    }
    out += c;
  }
}

bool has_joining_mark(std::span<const char32_t> run) {
  return std::ranges::any_of(run, is_joining_mark);
}

class DivineShield final : public TextRewritePlugin {
 public:
  const NativePluginManifest& manifest() const override {
    static const NativePluginManifest m{
        std::string(kDivineShieldId),
        "מגן שמות קדושים (Divine Name Shield)",
        "1.0.0",
        "Velmora Core Team",
        "מזהה שמות קדושים ומחיל עליהם הגנת אי-פיצול ואי-מיקוף (No-Break / No-Hyphenation)",
        {PluginCapability::ReadDocument, PluginCapability::ModifyText, PluginCapability{2},
         PluginCapability{3}},
    };
    return m;
  }

 protected:
  TextRewrite rewrite(std::string_view text) const override { return shield_holy_names(text); }

  void report(const core::ParagraphNode& paragraph) const override {
    for (const HolyNameOccurrence& found : find_holy_names(paragraph.text))
      log_plugin(log::Level::Info,
                 fmt::format("Shielded holy name '{}' in paragraph {} at char {}", found.name,
                             core::format_ulid(paragraph.id), found.start));
  }
};

}  // namespace

TextRewrite shield_holy_names(std::string_view text) {
  const std::vector<char32_t> chars = core::collect_chars(text);
  const std::span<const char32_t> all(chars);
  const std::vector<Run> runs = split_runs(all);
  std::u32string out;
  out.reserve(chars.size() + 8);
  TextRewrite result;
  bool changed = false;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const auto piece = all.subspan(run.begin, run.end - run.begin);
    if (run.word && has_joining_mark(piece) && is_joined_holy_name(piece)) {
      protect(all, run, out, result.changes);
      changed = true;
      continue;
    }
    // Runs alternate, so the neighbours of an other run are word runs.
    if (!run.word && piece.size() == 1 && piece[0] == U' ' && r > 0 && r + 1 < runs.size()) {
      const Run& before = runs[r - 1];
      const Run& after = runs[r + 1];
      if (is_name_pair(all.subspan(before.begin, before.end - before.begin),
                       all.subspan(after.begin, after.end - after.begin))) {
        out += kNoBreakSpace;
        changed = true;
        continue;
      }
    }
    out.append(piece.begin(), piece.end());
  }
  // Most texts hold nothing to shield: handed back without re-encoding.
  result.text = changed ? utf8::from_u32(out) : std::string(text);
  return result;
}

std::unique_ptr<NativePlugin> make_divine_shield() {
  return std::make_unique<DivineShield>();
}

}  // namespace vmr::plugins
