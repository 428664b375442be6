/*
 * Fills a document section by section in one pass. Every random choice comes from a single
 * generator in program order and every id from one counter, so a draw added or moved changes all
 * that follows it. Each paragraph gets its text first, with a code-point length that bounds its
 * spans; its position then decides which of three local flows takes it, and a commentary paragraph
 * is tied to the main paragraph added last. The flows join the section only when all are filled.
 * Styles, flows and anchors refer to one another by string id, so these strings must agree.
 */
#pragma once
// A generated book for benchmarks: about 600 pages of pointed and cantillated
// Hebrew in a few sections, each with a main flow, a commentary linked to it
// by anchors, and footnotes; paragraphs carry formatted spans and style
// patches. Deterministic for a given seed, so runs compare.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vmr/core/document.hpp"
#include "xorshift_rng.hpp"

namespace vmr::bench {

struct BookShape {
  std::size_t sections = 6;
  // Counts all flows together: the defaults give 18000 / 6 = 3000 a section, of which 2000 are
  // main text, 500 commentary and 500 notes.
  std::size_t paragraphs = 18000;  // about 30 a page
  std::uint64_t seed = 0x5EED;
};

namespace detail {

using bench::Rng;

// The first byte takes the top five bits and the second the low six, so U+05D0 becomes D7 90. This
// form holds for 0x80 to 0x7FF.
inline void append_utf8(std::string& out, char32_t cp) {
  // Hebrew block only: always two bytes.
  out += static_cast<char>(0xC0 | (cp >> 6));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

// A paragraph of pointed words; returns the text and its length in code points.
inline std::pair<std::string, std::size_t> pointed_paragraph(Rng& rng, std::size_t words) {
  std::string text;
  // Code points, not bytes: a letter with its vowel adds 2 here but 4 bytes to the text. The
  // caller draws span offsets within this count.
  std::size_t chars = 0;
  for (std::size_t w = 0; w < words; ++w) {
    if (w > 0) {
      text += ' ';
      ++chars;
    }
    const std::size_t letters = 2 + rng.below(5);
    for (std::size_t l = 0; l < letters; ++l) {
      append_utf8(text, U'\u05D0' + static_cast<char32_t>(rng.below(27)));  // alef..tav
      append_utf8(text, U'\u05B0' + static_cast<char32_t>(rng.below(13)));  // a vowel point
      chars += 2;
      if (rng.below(8) == 0) {
        append_utf8(text, U'\u0591' + static_cast<char32_t>(rng.below(31)));  // a cantillation mark
        ++chars;
      }
    }
  }
  text += '.';
  return {std::move(text), chars + 1};
}

inline core::ParagraphStyle style(std::string id, std::string name, float size, core::Alignment alignment) {
  core::ParagraphStyle s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.font_family = "Frank Ruhl Libre";
  s.font_size_pt = size;
  s.line_height_pt = size * 1.25f;
  s.space_before_pt = 0.0f;
  s.space_after_pt = 2.5f;
  s.first_line_indent_pt = 9.0f;
  s.direction = core::Direction::Rtl;
  s.alignment = alignment;
  s.ahalterm_stretch = core::AhaltermStretch::AutoVariable;
  s.color = core::DeviceCmyk{0.0f, 0.0f, 0.0f, 1.0f};
  s.orphan_control = 2;
  s.widow_control = 2;
  return s;
}

}  // namespace detail

inline core::DocumentRoot generate_book(const BookShape& shape = {}) {
  using namespace vmr::core;
  detail::Rng rng(shape.seed);
  std::uint64_t next_id = 1;
  // Ids differ only in the counter: unique within one book, but the same again in the next book
  // generated.
  auto make_id = [&] { return Ulid{0x018F2E0A4C000000ull, next_id++}; };

  DocumentRoot doc;
  doc.id = make_id();
  doc.metadata = DocumentMetadata{"ספר לדוגמה", "מחבר", Direction::Rtl, "he", "1.0",
                                  nlohmann::json::parse(R"({"pageSize":{"width":481.89,"height":680.31},
                                    "margins":{"top":54.0,"bottom":63.0,"inner":45.0,"outer":72.0}})")};
  doc.paragraph_styles = {detail::style("body", "גוף", 12.0f, Alignment::Justified),
                          detail::style("rashi", "רש\"י", 8.5f, Alignment::Justified),
                          detail::style("note", "הערה", 8.0f, Alignment::Right),
                          detail::style("heading", "כותרת", 18.0f, Alignment::Center)};
  CharacterStyle dibbur;
  dibbur.id = "dibbur";
  dibbur.name = "דיבור המתחיל";
  dibbur.bold = true;
  doc.character_styles = {dibbur};

  // Needs at least one section. The remainder is dropped: 20 paragraphs in 6 sections give 3 each,
  // 18 in all.
  const std::size_t per_section = shape.paragraphs / shape.sections;
  for (std::size_t s = 0; s < shape.sections; ++s) {
    SectionNode section;
    section.id = make_id();
    section.name = "פרק " + std::to_string(s + 1);
    section.page_style = s == 0 ? "chapter-first" : "default";
    // The anchors below name "main" and "rashi", and the footnote apparatus names "notes", so an
    // id changed here must change there too.
    Flow main{"main", FlowType::Main, {}, std::nullopt, std::nullopt};
    Flow rashi{"rashi", FlowType::CommentA, {}, 0.35f, std::string("outer")};
    Flow notes{"notes", FlowType::Footnote, {}, std::nullopt, std::nullopt};

    for (std::size_t p = 0; p < per_section; ++p) {
      // Two of three paragraphs are main text, then commentary and notes.
      const std::size_t kind = p % 6 < 4 ? 0 : (p % 6 == 4 ? 1 : 2);
      Flow& flow = kind == 0 ? main : (kind == 1 ? rashi : notes);
      ParagraphNode para;
      para.id = make_id();
      // Numbered from 100000 within each flow of a section, so the digits keep one width and text
      // order equals numeric order.
      para.index = "a" + std::to_string(100000 + flow.paragraphs.size());
      para.style_id = kind == 0 ? "body" : (kind == 1 ? "rashi" : "note");
      auto [text, chars] = detail::pointed_paragraph(rng, 12 + rng.below(30));
      para.text = std::move(text);
      // Up to three separate formatted spans.
      std::size_t at = 0;
      // Each span starts in the first half of what is left and is 1 to 8 long. With 100
      // characters, a first span of 20 to 28 sets at to 29, and the next starts between 29 and 64.
      // The extra 1 keeps spans from touching; one that would pass the end stops the loop.
      for (std::size_t k = rng.below(4); k > 0 && at + 4 < chars; --k) {
        const std::size_t start = at + rng.below((chars - at) / 2 + 1);
        const std::size_t end = start + 1 + rng.below(8);
        if (end > chars) break;
        CharacterFormat format;
        if (rng.below(2) == 0) {
          format.character_style_id = "dibbur";
        } else {
          format.font_weight = 700;
          format.color = Rgb{0.6f, 0.1f, 0.1f};
        }
        para.spans.push_back(TextSpan{start, end, std::move(format)});
        at = end + 1;
      }
      if (rng.below(10) == 0) {
        StylePatch patch;
        patch.space_before_pt = 6.0f;
        patch.alignment = Alignment::Center;
        para.style_patches.push_back(patch);
      }
      // Multiples of 200 that fall on commentary are skipped: 0, 200 and 600 become headings, but
      // 400 does not, as 400 % 6 is 4.
      if (kind == 0 && p % 200 == 0) {
        para.style_id = "heading";
        para.heading_level = HeadingLevel{HeadingLevel::Kind::Section, {}};
        para.numbering_scheme = NumberingScheme::hebrew(NumberingScheme::Kind::HebrewGematria,
                                                        GematriaStyle::StandardPunctuation);
      }
      if (kind == 1 && !main.paragraphs.empty()) {
        // Link the commentary paragraph to an anchor in the last main paragraph.
        const ParagraphNode& target = main.paragraphs.back();
        // Anchors are only added, so the size gives a fresh number; it starts again at 1 in each
        // section.
        const std::string anchor_id = "anchor-" + std::to_string(section.anchors.anchors.size() + 1);
        section.anchors.anchors[anchor_id] =
            AnchorDefinition{anchor_id, "main", target.id, TextAnchor{target.id, "m", AnchorBias::Before}, {}};
        // These three maps and the anchor itself describe one link from different sides and must
        // be filled together. They read para.id, so this comes before para is moved into its flow.
        section.anchors.primary_node_to_anchors[target.id].push_back(anchor_id);
        section.anchors.anchor_to_commentaries[anchor_id].push_back(CommentaryLink{"rashi", para.id, anchor_id, 0});
        section.anchors.commentary_to_anchor[para.id] = anchor_id;
      }
      flow.paragraphs.push_back(std::move(para));
    }
    section.flows = {std::move(main), std::move(rashi), std::move(notes)};
    doc.sections.push_back(std::move(section));
  }

  FootnoteApparatusConfig apparatus;
  apparatus.flow_id = "notes";
  apparatus.numbering_scheme = NumberingScheme::hebrew(NumberingScheme::Kind::HebrewGematria,
                                                       GematriaStyle::PlainLetters);
  apparatus.scope = NumberingScope::PerPage;
  apparatus.separator_rule_width_pt = 0.5f;
  apparatus.space_above_pt = 6.0f;
  apparatus.max_band_height_ratio = 0.4f;
  doc.footnote_apparatuses = {apparatus};
  return doc;
}

}  // namespace vmr::bench
