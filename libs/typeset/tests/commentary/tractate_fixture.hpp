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

struct TractateShape {
  std::size_t main_paragraphs = 18;
  std::size_t main_words = 60;
  std::size_t rashi_words = 45;
  std::size_t tosafot_words = 70;
  std::size_t note_words = 25;
  std::size_t note_every = 2;  // a note on every n-th main paragraph, from the first
};

inline core::DocumentRoot tractate(const TractateShape& shape = {}) {
  core::DocumentRoot doc;
  doc.metadata.progression = core::Direction::Rtl;
  core::SectionNode s;
  s.id = core::Ulid{9, 1};
  s.name = "daf";
  core::Flow gemara{"gemara", core::FlowType::Main, {}, std::nullopt, std::nullopt};
  core::Flow rashi{"rashi", core::FlowType::CommentA, {}, std::nullopt, std::nullopt};
  core::Flow tosafot{"tosafot", core::FlowType::CommentB, {}, std::nullopt, std::nullopt};
  core::Flow notes{"notes", core::FlowType::Footnote, {}, std::nullopt, std::nullopt};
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
  s.flows = {std::move(gemara), std::move(rashi), std::move(tosafot), std::move(notes)};
  doc.sections.push_back(std::move(s));
  return doc;
}

}  // namespace vmr::typeset::testing
