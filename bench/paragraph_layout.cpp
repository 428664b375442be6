// Paragraph layout on one thread: a generated chapter of pointed Hebrew
// (2,400 paragraphs of 20 to 120 words) set in the default body face at an
// octavo measure, every 40th paragraph with a three-line drop cap. Reports
// paragraphs per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "pointed_hebrew_generator.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace {

constexpr int kParagraphs = 2400;
constexpr float kMeasure = 312.0f;  // 110 mm

struct Chapter {
  vmr::typeset::FontStore store = vmr::typeset::build_font_store();
  vmr::core::ParagraphStyle body = vmr::core::default_body_style();
  vmr::core::ParagraphStyle initial = [] {
    auto style = vmr::core::default_body_style();
    vmr::core::DropCapConfig drop_cap;
    drop_cap.enabled = true;
    drop_cap.lines = 3;
    style.drop_cap = drop_cap;
    return style;
  }();
  std::vector<vmr::core::ParagraphNode> paragraphs;

  Chapter() {
    vmr::bench::PointedHebrewGenerator generator(5785);
    for (std::string& text : generator.chapter(kParagraphs, 20, 120)) {
      vmr::core::ParagraphNode p;
      p.id = vmr::core::new_ulid();
      p.style_id = body.id;
      p.text = std::move(text);
      paragraphs.push_back(std::move(p));
    }
  }
};

const Chapter& chapter() {
  static const Chapter c;
  return c;
}

void BM_LayoutChapter(benchmark::State& state) {
  const Chapter& c = chapter();
  const vmr::typeset::TypographySettings typography;
  const vmr::typeset::LineShape shape = vmr::typeset::uniform_line_shape(kMeasure);
  std::size_t lines = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < c.paragraphs.size(); ++i) {
      const auto& style = i % 40 == 0 ? c.initial : c.body;
      auto laid_out = vmr::typeset::layout_styled_paragraph(
          c.store, &typography, c.paragraphs[i], &style, "Frank Ruhl Libre", shape,
          style.font_size_pt, style.line_height_pt);
      lines += laid_out.size();
      benchmark::DoNotOptimize(laid_out.data());
    }
  }
  state.counters["paragraphs_per_s"] = benchmark::Counter(
      static_cast<double>(c.paragraphs.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["lines_per_paragraph"] =
      static_cast<double>(lines) /
      (static_cast<double>(c.paragraphs.size()) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LayoutChapter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One 1,500-word paragraph with a drop cap in a column too narrow for its
// words: every strict pass fails and the last, non-strict pass has to take
// every line, over a shape whose first lines differ.
void BM_LongNarrowDropCapParagraph(benchmark::State& state) {
  const Chapter& c = chapter();
  vmr::bench::PointedHebrewGenerator generator(613);
  vmr::core::ParagraphNode p;
  p.id = vmr::core::new_ulid();
  p.text = generator.paragraph(1500, 1500);
  const vmr::typeset::LineShape shape = vmr::typeset::uniform_line_shape(60);
  for (auto _ : state) {
    auto lines = vmr::typeset::layout_styled_paragraph(c.store, nullptr, p, &c.initial,
                                                       "Frank Ruhl Libre", shape, 11, 14.5f);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_LongNarrowDropCapParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
