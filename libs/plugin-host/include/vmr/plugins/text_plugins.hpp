#pragma once
// The built-in plugins, each one text function applied to every paragraph:
// the divine-name shield keeps holy names from being broken across lines,
// the acronym styler gives Hebrew abbreviations their geresh and
// gershayim. Texts are read as Unicode scalar values; every position and
// length here counts them.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/plugins/plugin_host.hpp"

namespace vmr::plugins {

inline constexpr std::string_view kDivineShieldId = "vmr.builtin.divine-shield";
inline constexpr std::string_view kAcronymStylerId = "vmr.builtin.hebrew-grep-acronym";

// One character put in or taken out by a rewrite, in the old text's offsets:
// an insertion sits at the boundary before old character `offset`, a
// removal names the removed character. A character replaced by another is
// neither.
struct TextChange {
  std::size_t offset = 0;
  bool inserted = false;
  friend bool operator==(const TextChange&, const TextChange&) = default;
};

struct TextRewrite {
  std::string text;
  std::vector<TextChange> changes;  // ascending; empty when the length is kept
};

// The span moved through the changes, so that it covers the same characters
// of the new text: an offset moves by the characters inserted or removed
// before it, and a character inserted exactly at the span's start or end
// stays outside it.
core::TextSpan move_span(const core::TextSpan& span, std::span<const TextChange> changes);

// A plugin whose edit is a rewrite of each paragraph's text. Its
// collect_edits visits the paragraphs in document order and replaces each
// changed text by a delete of the whole old text and an insert of the new
// one, the formatting carried over through the rewrite's changes.
class TextRewritePlugin : public NativePlugin {
 public:
  PluginStatus collect_edits(core::Transaction& transaction,
                             const core::DocumentRoot& document) const final;
  PluginResult<core::Transaction> execute(core::DocumentRoot& document) const final;
  void pre_typeset(core::DocumentRoot& document) const final;

 protected:
  virtual TextRewrite rewrite(std::string_view text) const = 0;
  // Diagnostics for each paragraph visited, written before its rewrite is compared.
  virtual void report(const core::ParagraphNode& paragraph) const = 0;
};

std::unique_ptr<NativePlugin> make_divine_shield();
std::unique_ptr<NativePlugin> make_acronym_styler();

// Word joiners on both sides of the hyphen or maqaf of a joined holy name,
// and a no-break space between the two words of a fixed name pair.
TextRewrite shield_holy_names(std::string_view text);

struct HolyNameOccurrence {
  std::string name;
  std::size_t start = 0;
  std::size_t length = 0;  // to the next letter or sign: marks after the name included
  friend bool operator==(const HolyNameOccurrence&, const HolyNameOccurrence&) = default;
};

// Every place where one of `names` stands in the text, marks and word
// joiners disregarded (a match may lie inside a longer word, never across a
// space or a sign); by start, the longer first at equal starts, otherwise in
// the order found.
std::vector<HolyNameOccurrence> find_names(std::string_view text,
                                           std::span<const std::u32string_view> names);
// find_names with the shield's diagnostic names.
std::vector<HolyNameOccurrence> find_holy_names(std::string_view text);

// Quotation marks and apostrophes typed into Hebrew abbreviations become the
// gershayim and the geresh. The length is kept.
TextRewrite style_acronyms(std::string_view text);

// The word's letters when it holds only Hebrew letters, Hebrew marks and
// word joiners, one letter at least; otherwise empty.
std::u32string hebrew_letters_only(std::u32string_view word);
// Whether the letters are one of the names, with up to two leading prefix
// letters (ב ה ו כ ל מ ש) dropped.
bool matches_with_prefixes(std::u32string_view letters, std::span<const std::u32string_view> names);

}  // namespace vmr::plugins
