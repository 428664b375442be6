#pragma once
// A generated tractate for benchmarks: one section with a main text
// ("gemara") in pointed Hebrew, two commentaries ("rashi", "tosafot") whose
// paragraphs are anchored to it, and notes, each flow in its own default
// face. Deterministic for a given seed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document_generator.hpp"
#include "vmr/core/document.hpp"

namespace vmr::bench {

inline core::DocumentRoot generate_tractate(std::size_t main_paragraphs,
                                            std::uint64_t seed = 0x7A1D) {
  using namespace vmr::core;
  detail::Rng rng(seed);
  std::uint64_t next_id = 1;
  auto make_id = [&] { return Ulid{0x018F2E0A4C000000ull, next_id++}; };

  DocumentRoot doc;
  doc.id = make_id();
  doc.metadata.title = "מסכת לדוגמה";
  doc.metadata.progression = Direction::Rtl;
  doc.metadata.primary_language = "he";
  doc.metadata.schema_version = "1.0";
  SectionNode section;
  section.id = make_id();
  section.name = "דף";
  section.page_style = "default";
  Flow gemara{"gemara", FlowType::Main, {}, std::nullopt, std::nullopt};
  Flow rashi{"rashi", FlowType::CommentA, {}, std::nullopt, std::nullopt};
  Flow tosafot{"tosafot", FlowType::CommentB, {}, std::nullopt, std::nullopt};
  Flow notes{"notes", FlowType::Footnote, {}, std::nullopt, std::nullopt};

  auto paragraph = [&](Flow& flow, std::size_t words) -> ParagraphNode& {
    ParagraphNode p;
    p.id = make_id();
    p.index = "a" + std::to_string(100000 + flow.paragraphs.size());
    p.style_id = "daf";  // names no style: each flow in its own face
    p.text = detail::pointed_paragraph(rng, words).first;
    flow.paragraphs.push_back(std::move(p));
    return flow.paragraphs.back();
  };
  auto anchor = [&](const ParagraphNode& main, const Flow& flow, const ParagraphNode& comment) {
    const std::string id = "anchor-" + std::to_string(section.anchors.anchors.size() + 1);
    section.anchors.anchors[id] =
        AnchorDefinition{id, "gemara", main.id, TextAnchor{main.id, "m", AnchorBias::Before}, {}};
    section.anchors.primary_node_to_anchors[main.id].push_back(id);
    section.anchors.anchor_to_commentaries[id].push_back(
        CommentaryLink{flow.id, comment.id, id, 0});
    section.anchors.commentary_to_anchor[comment.id] = id;
  };
  for (std::size_t k = 0; k < main_paragraphs; ++k) {
    const ParagraphNode& main = paragraph(gemara, 20 + rng.below(30));
    anchor(main, rashi, paragraph(rashi, 15 + rng.below(30)));
    anchor(main, tosafot, paragraph(tosafot, 25 + rng.below(40)));
    if (k % 3 == 0) anchor(main, notes, paragraph(notes, 8 + rng.below(15)));
  }
  section.flows = {std::move(gemara), std::move(rashi), std::move(tosafot), std::move(notes)};
  doc.sections.push_back(std::move(section));
  return doc;
}

}  // namespace vmr::bench
