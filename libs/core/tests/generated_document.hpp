#pragma once
// A generated tractate-like document for tests that compare two ways of
// computing one result: sections with a main flow and two commentaries of
// pointed Hebrew (maqafs, punctuation, now and then a Latin word), commentary
// paragraphs opening with a catchword in the forms the lemma rules know, and
// well-formed spans. Texts are normalised, so edits round-trip byte for byte.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vmr/base/utf8.hpp"
#include "vmr/core/document.hpp"
#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/core/span_list.hpp"

namespace vmr::core::generated {

// The standard engine gives the same sequence everywhere; `% n` keeps the
// draws portable too.
class TestRng {
 public:
  explicit TestRng(std::uint64_t seed) : engine_(seed) {}
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }

 private:
  std::mt19937_64 engine_;
};

// A small vocabulary, so that commentary lemmas find their words in the main text.
inline std::string hebrew_word(TestRng& rng, bool pointed) {
  std::string out;
  const std::size_t seed = rng.below(60);
  const std::size_t letters = 2 + seed % 4;
  for (std::size_t l = 0; l < letters; ++l) {
    utf8::append(out, U'\u05D0' + static_cast<char32_t>((seed * 7 + l * 5) % 27));
    if (pointed && rng.below(3) != 0)
      utf8::append(out, U'\u05B0' + static_cast<char32_t>(rng.below(12)));
    if (pointed && rng.below(11) == 0)
      utf8::append(out, U'\u0591' + static_cast<char32_t>(rng.below(20)));
  }
  return out;
}

inline std::string hebrew_words(TestRng& rng, std::size_t n, bool pointed) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += rng.below(15) == 0 ? "\u05BE" : (rng.below(20) == 0 ? ", " : " ");
    out += rng.below(25) == 0 ? "Latin" : hebrew_word(rng, pointed);
  }
  return out;
}

inline std::string commentary_text(TestRng& rng) {
  switch (rng.below(6)) {
    case 0:
      return "<b>" + hebrew_words(rng, 1 + rng.below(3), true) + "</b> " +
             hebrew_words(rng, 8, false);
    case 1:
      return hebrew_words(rng, 1 + rng.below(8), false) + ": " + hebrew_words(rng, 10, false) + ".";
    case 2:
      return hebrew_words(rng, 2, true) + " - " + hebrew_words(rng, 9, true);
    case 3:
      return "Latin only, no Hebrew.";
    default:
      return hebrew_words(rng, 5 + rng.below(10), rng.below(2) == 0) + ".";
  }
}

inline std::vector<TextSpan> random_spans(TestRng& rng, std::size_t length) {
  std::vector<TextSpan> spans;
  for (std::size_t k = rng.below(4); k > 0 && length > 0; --k) {
    const std::size_t start = rng.below(length);
    const std::size_t end = start + 1 + rng.below(6);
    CharacterFormat f;
    if (rng.below(3) == 0) {
      f.character_style_id = "dibbur";
    } else if (rng.below(2) == 0) {
      f.font_weight = 700;
    } else {
      f.italic = true;
    }
    spans.push_back({start, end, f});
  }
  return normalize_spans(std::move(spans), length);
}

inline DocumentRoot generated_document(std::uint64_t seed, std::size_t sections,
                                       std::size_t paragraphs) {
  TestRng rng(seed);
  std::uint64_t next_id = 1;
  auto make_id = [&] { return Ulid{0x018F2E0A4C000000ull, 0x2000000000000000ull | next_id++}; };
  DocumentRoot doc;
  doc.id = make_id();
  doc.metadata = DocumentMetadata{"מסכת", "", Direction::Rtl, "he", "1.0", std::nullopt};
  CharacterStyle dibbur;
  dibbur.id = "dibbur";
  dibbur.name = "דיבור המתחיל";
  dibbur.bold = true;
  doc.character_styles = {dibbur};
  for (std::size_t s = 0; s < sections; ++s) {
    SectionNode section;
    section.id = make_id();
    section.name = "פרק";
    section.page_style = "default";
    const struct {
      const char* id;
      FlowType type;
    } flows[] = {
        {"main", FlowType::Main}, {"rashi", FlowType::CommentA}, {"tosafot", FlowType::CommentB}};
    for (const auto& f : flows) {
      Flow flow{f.id, f.type, {}, std::nullopt, std::nullopt};
      for (std::size_t p = 0; p < paragraphs; ++p) {
        ParagraphNode para;
        para.id = make_id();
        para.index = "a" + std::to_string(1000 + p);
        para.style_id = "body";
        para.text = normalize_hebrew_text(f.type == FlowType::Main
                                              ? hebrew_words(rng, 10 + rng.below(20), true)
                                              : commentary_text(rng));
        para.spans = random_spans(rng, char_count(para.text));
        flow.paragraphs.push_back(std::move(para));
      }
      section.flows.push_back(std::move(flow));
    }
    doc.sections.push_back(std::move(section));
  }
  return doc;
}

}  // namespace vmr::core::generated
