#pragma once
// Small documents built in code: Hebrew words, paragraphs, flows and
// sections with fixed ids.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "vmr/core/document.hpp"

namespace vmr::typeset::fixture {

inline const char* const kWords[] = {"שלום", "בראשית", "ברא", "אלהים", "את", "השמים", "ואת", "הארץ"};

// `count` words, a different mix for each seed.
inline std::string words(std::size_t count, std::size_t seed) {
  std::string text;
  for (std::size_t w = 0; w < count; ++w) {
    if (w > 0) text += ' ';
    text += kWords[(seed * 7 + w * 3) % std::size(kWords)];
  }
  return text;
}

inline core::ParagraphNode paragraph(std::uint64_t id, std::string text, std::string style = "body") {
  core::ParagraphNode p;
  p.id = core::Ulid{9, id};
  p.style_id = std::move(style);
  p.text = std::move(text);
  return p;
}

inline core::Flow flow(std::string id, core::FlowType type) {
  core::Flow f;
  f.id = std::move(id);
  f.flow_type = type;
  return f;
}

inline core::SectionNode section(std::uint64_t id, std::vector<core::Flow> flows) {
  core::SectionNode s;
  s.id = core::Ulid{3, id};
  s.name = "section " + std::to_string(id);
  s.flows = std::move(flows);
  return s;
}

}  // namespace vmr::typeset::fixture
