#pragma once
// A small tractate for the multi-flow tests: a main text ("gemara") with two
// commentaries ("rashi", "tosafot") and notes, each commentary paragraph and
// note anchored to a main-text paragraph. Plain Hebrew letters, so every
// word can be found again on the pages.
#include <cstdint>
#include <string>
#include <vector>

#include "vmr/core/document.hpp"

namespace vmr::typeset::testing {

inline std::string hebrew_words(std::uint64_t seed, std::size_t count) {
  static const char* const kWords[] = {"אמר",   "רבי",  "יוחנן",  "משום",  "שמעון", "בן",
                                       "יוחאי", "מנין", "שנאמר",  "והיה",  "ביום",  "ההוא",
                                       "תנו",   "רבנן", "מאימתי", "קורין", "את",    "שמע"};
  std::string text;
  std::uint64_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    if (i > 0) text += ' ';
    text += kWords[x % (sizeof kWords / sizeof kWords[0])];
  }
  return text;
}

// The four flows of a tractate page, filled by the fixtures below.
struct TractateFlows {
  core::Flow gemara{"gemara", core::FlowType::Main, {}, std::nullopt, std::nullopt};
  core::Flow rashi{"rashi", core::FlowType::CommentA, {}, std::nullopt, std::nullopt};
  core::Flow tosafot{"tosafot", core::FlowType::CommentB, {}, std::nullopt, std::nullopt};
  core::Flow notes{"notes", core::FlowType::Footnote, {}, std::nullopt, std::nullopt};
};

inline core::SectionNode daf_section(std::uint64_t id) {
  core::SectionNode s;
  s.id = core::Ulid{9, id};
  s.name = "daf";
  return s;
}

// A right-to-left document of the one section with its flows.
inline core::DocumentRoot tractate_document(core::SectionNode s, TractateFlows flows) {
  core::DocumentRoot doc;
  doc.metadata.progression = core::Direction::Rtl;
  s.flows = {std::move(flows.gemara), std::move(flows.rashi), std::move(flows.tosafot),
             std::move(flows.notes)};
  doc.sections.push_back(std::move(s));
  return doc;
}

struct TractateShape {
  std::size_t main_paragraphs = 18;
  std::size_t main_words = 60;
  std::size_t rashi_words = 45;
  std::size_t tosafot_words = 70;
  std::size_t note_words = 25;
  std::size_t note_every = 2;  // a note on every n-th main paragraph, from the first
};

inline core::DocumentRoot tractate(const TractateShape& shape = {}) {
  core::SectionNode s = daf_section(1);
  TractateFlows flows;
  auto& [gemara, rashi, tosafot, notes] = flows;
  std::uint64_t next = 1;
  auto paragraph = [&](std::size_t words) {
    core::ParagraphNode p;
    p.id = core::Ulid{7, next};
    p.index = core::OrderKey{"a" + std::to_string(100 + next)};
    p.style_id = "none";  // names no style: each flow's own face
    p.text = hebrew_words(next, words);
    ++next;
    return p;
  };
  auto link = [&](const core::ParagraphNode& main, core::Flow& flow, core::ParagraphNode p) {
    const std::string anchor = "a" + std::to_string(next);
    s.anchors.anchors[anchor] = core::AnchorDefinition{
        anchor, "gemara", main.id, core::TextAnchor{main.id, core::OrderKey{"m"}, {}}, {}};
    s.anchors.primary_node_to_anchors[main.id].push_back(anchor);
    s.anchors.anchor_to_commentaries[anchor].push_back(
        core::CommentaryLink{flow.id, p.id, anchor, 0});
    s.anchors.commentary_to_anchor[p.id] = anchor;
    flow.paragraphs.push_back(std::move(p));
  };
  for (std::size_t k = 0; k < shape.main_paragraphs; ++k) {
    gemara.paragraphs.push_back(paragraph(shape.main_words));
    const core::ParagraphNode& main = gemara.paragraphs.back();
    link(main, rashi, paragraph(shape.rashi_words));
    link(main, tosafot, paragraph(shape.tosafot_words));
    if (k % shape.note_every == 0) link(main, notes, paragraph(shape.note_words));
  }
  return tractate_document(std::move(s), std::move(flows));
}

// Pages as a real tractate has them, with no anchors given: every comment
// opens with a catchword of two or three words of its main paragraph and a
// full stop, and the catchwords' first words ("אמר", "רבי", "את", ...)
// stand all over the main text, so that most also occur earlier than the
// passage commented on. Rashi has one to three comments of very different
// lengths on a paragraph, tosafot long ones on some, and every paragraph
// has a note. Comments end with a colon, as printed.
struct CatchwordShape {
  std::size_t main_paragraphs = 14;
  std::uint64_t seed = 5;
  // A late comment, of this many words, whose catchword's first word opens
  // the first main paragraph (0: none).
  std::size_t late_long_comment = 0;
};

inline core::DocumentRoot catchword_tractate(const CatchwordShape& shape = {}) {
  static const char* const kCommon[] = {"אמר", "רבי", "את", "עד", "של", "לא", "אלא", "מאי"};
  static const char* const kRare[] = {
      "יוחנן", "משום",  "שמעון", "יוחאי",  "מנין",  "שנאמר",  "והיה",  "ביום",   "ההוא",
      "תנו",   "רבנן",  "מאימתי", "קורין", "שמע",  "בערבית", "משעה", "שהכהנים", "נכנסים",
      "לאכול", "בתרומתן", "סוף",  "האשמורה", "הראשונה", "דברי", "אליעזר", "וחכמים", "אומרים",
      "חצות",  "גמליאל", "שיעלה", "עמוד",   "השחר",  "מעשה",  "ובאו",   "בניו",  "מבית",
      "המשתה", "קרינו", "להם",   "חייבין",  "אתם",   "לקרות", "בלבד",   "שאמרו", "חכמים",
      "מצותן", "הקטר",  "חלבים", "ואברים", "מצוותן", "שיעלו", "הנאכלים", "ליום",  "אחד"};
  std::uint64_t x = shape.seed * 0x9E3779B97F4A7C15ull + 1;
  auto next_random = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  auto word = [&] {
    // One word in three is a common one.
    if (next_random() % 3 == 0) return std::string(kCommon[next_random() % std::size(kCommon)]);
    return std::string(kRare[next_random() % std::size(kRare)]);
  };
  auto words = [&](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += (i ? " " : "") + word();
    return text;
  };
  auto between = [&](std::size_t low, std::size_t high) {
    return low + static_cast<std::size_t>(next_random() % (high - low + 1));
  };

  core::SectionNode s = daf_section(2);
  TractateFlows flows;
  auto& [gemara, rashi, tosafot, notes] = flows;
  std::uint64_t next = 1;
  auto add = [&](core::Flow& flow, std::string text) {
    core::ParagraphNode p;
    p.id = core::Ulid{8, next};
    p.index = core::OrderKey{"a" + std::to_string(1000 + next)};
    p.style_id = "none";
    p.text = std::move(text);
    ++next;
    flow.paragraphs.push_back(std::move(p));
  };
  // A catchword: two or three words of the main paragraph in a row, from one
  // of its common words on.
  auto catchword = [&](const std::vector<std::string>& main_words) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 3 < main_words.size(); ++i) {
      for (const char* c : kCommon)
        if (main_words[i] == c) starts.push_back(i);
    }
    const std::size_t at = starts.empty() ? 0 : starts[next_random() % starts.size()];
    const std::size_t n = between(2, 3);
    std::string text;
    for (std::size_t i = at; i < at + n && i < main_words.size(); ++i)
      text += (i > at ? " " : "") + main_words[i];
    return text;
  };
  for (std::size_t k = 0; k < shape.main_paragraphs; ++k) {
    std::string text = words(between(30, 90));
    std::vector<std::string> main_words;
    for (std::size_t a = 0, b; a < text.size(); a = b + 1) {
      b = text.find(' ', a);
      if (b == std::string::npos) b = text.size();
      main_words.push_back(text.substr(a, b - a));
    }
    add(gemara, text);
    for (std::size_t c = between(1, 3); c > 0; --c) {
      // Most comments a few lines long, some running to a column.
      const std::size_t length = next_random() % 4 == 0 ? between(90, 160) : between(8, 40);
      add(rashi, catchword(main_words) + ". " + words(length) + ":");
    }
    if (next_random() % 3 != 0)
      add(tosafot, catchword(main_words) + ". " + words(between(40, 220)) + ":");
    add(notes, catchword(main_words) + ". " + words(between(6, 20)));
  }
  if (shape.late_long_comment > 0) {
    const std::string first = gemara.paragraphs.front().text.substr(
        0, gemara.paragraphs.front().text.find(' '));
    add(rashi, first + " " + word() + ". " + words(shape.late_long_comment) + ":");
  }
  return tractate_document(std::move(s), std::move(flows));
}

}  // namespace vmr::typeset::testing
