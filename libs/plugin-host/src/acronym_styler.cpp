// The acronym styler: the ASCII quotation mark and apostrophe typed into
// Hebrew acronyms and abbreviations become the gershayim and the geresh.
#include <fmt/format.h>

#include "hebrew_chars.hpp"
#include "plugin_log.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace vmr::plugins {
namespace {

// A quotation mark between two Hebrew letters ("רמב"ם"): marks and joiners
// may stand before it, joiners after it.
bool is_gershayim_place(std::span<const char32_t> chars, std::size_t i) {
  std::size_t b = i;
  while (b > 0 && is_mark_or_joiner(chars[b - 1])) --b;
  if (b == 0 || !is_hebrew_letter(chars[b - 1])) return false;
  std::size_t a = i + 1;
  while (a < chars.size() && chars[a] == kWordJoiner) ++a;
  return a < chars.size() && is_hebrew_letter(chars[a]);
}

// An apostrophe that ends an abbreviation of one or two Hebrew letters
// ("ר' יוסי"), not one inside a word or after a Latin one.
bool is_geresh_place(std::span<const char32_t> chars, std::size_t i) {
  if (i == 0) return false;
  if (i + 1 < chars.size()) {
    const char32_t next = chars[i + 1];
    if (is_hebrew_letter(next) || is_mark_or_joiner(next) || is_ascii_alnum(next)) return false;
  }
  std::size_t letters = 0;
  std::size_t b = i;
  while (b > 0 && letters < 3) {
    const char32_t c = chars[b - 1];
    if (is_hebrew_letter(c)) {
      ++letters;
    } else if (!is_mark_or_joiner(c)) {
      break;
    }
    --b;
  }
  if (letters == 0 || letters > 2) return false;
  // b stops at the start or past what stands before the abbreviation.
  if (b == 0) return true;
  const char32_t before = chars[b - 1];
  return !is_ascii_alnum(before) && before != U'\'' && before != kGeresh;
}

// A quotation mark, an apostrophe, a geresh or a gershayim, in one pass over
// the bytes (searching for the last two alone would stop at every Hebrew
// letter, which shares their lead byte).
bool has_abbreviation_mark(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') return true;
    if (c == '\xD7' && i + 1 < text.size() && (text[i + 1] == '\xB3' || text[i + 1] == '\xB4'))
      return true;
  }
  return false;
}

class AcronymStyler final : public TextRewritePlugin {
 public:
  const NativePluginManifest& manifest() const override {
    static const NativePluginManifest m{
        std::string(kAcronymStylerId),
        "מעצב ראשי תיבות וציטוטים (GREP Acronym Styler)",
        "1.0.0",
        "Velmora Core Team",
        "מזהה ראשי תיבות בעלי גרשיים תקניים (U+05F4) ומחיל עליהם סגנון תו ייעודי",
        {PluginCapability::ReadDocument, PluginCapability::ModifyText, PluginCapability{2}},
    };
    return m;
  }

 protected:
  TextRewrite rewrite(std::string_view text) const override { return style_acronyms(text); }

  void report(const core::ParagraphNode& paragraph) const override {
    if (!has_abbreviation_mark(paragraph.text)) return;
    log_plugin(log::Level::Info, fmt::format("Detected acronyms/abbreviations in paragraph {}",
                                             core::format_ulid(paragraph.id)));
  }
};

}  // namespace

TextRewrite style_acronyms(std::string_view text) {
  // Only these two characters are ever replaced.
  if (text.find_first_of("\"'") == text.npos) return {std::string(text), {}};
  const std::vector<char32_t> chars = core::collect_chars(text);
  std::u32string out(chars.begin(), chars.end());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'"' && is_gershayim_place(chars, i)) {
      out[i] = kGershayim;
    } else if (chars[i] == U'\'' && is_geresh_place(chars, i)) {
      out[i] = kGeresh;
    }
  }
  return {utf8::from_u32(out), {}};
}

std::unique_ptr<NativePlugin> make_acronym_styler() {
  return std::make_unique<AcronymStyler>();
}

}  // namespace vmr::plugins
