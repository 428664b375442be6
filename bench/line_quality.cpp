// Line quality report: a generated corpus of pointed and cantillated
// paragraphs (30 to 200 words) set in Noto Serif Hebrew 11/14.5 at four
// measures. Per measure it prints the lines; the lines wider than the
// measure, with the worst excess and the count of those wider by 0.1 pt or
// more (within 0.1 pt justification leaves a line as it is); the lines whose
// adjustment ratio exceeds 1, 2 and 4.64 (where the badness reaches its cap)
// and the loosest ratio; the lines of a single word inside a paragraph; and
// the largest widening of a dilatable letter. It prints figures and asserts
// nothing.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "pointed_hebrew_generator.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace {

constexpr int kParagraphs = 600;
constexpr float kMeasures[] = {180, 240, 312, 400};
constexpr float kOverfullSlack = 0.01f;  // below this a line is not counted wider than its measure
// Justification leaves a line alone when it is within this of its target.
constexpr float kJustifyTolerance = 0.1f;

struct Figures {
  std::size_t lines = 0;
  std::size_t overfull = 0;
  std::size_t overfull_beyond_tolerance = 0;
  float worst_excess = 0;
  std::size_t ratio_over_1 = 0, ratio_over_2 = 0, ratio_over_cap = 0;
  float worst_ratio = 0;
  std::size_t lone_words = 0;
  float largest_letter_extra = 0;
  double seconds = 0;
};

}  // namespace

int main() {
  namespace ts = vmr::typeset;
  const ts::FontStore store = ts::build_font_store();
  const ts::TypographySettings typography;
  vmr::core::ParagraphStyle style = vmr::core::default_body_style();
  style.font_family = "Noto Serif Hebrew";
  style.font_size_pt = 11;
  style.line_height_pt = 14.5f;
  const std::string face = ts::resolve_face_for_weight(store, style.font_family, style.font_weight);

  std::vector<vmr::core::ParagraphNode> paragraphs;
  vmr::bench::PointedHebrewGenerator generator(1740);
  for (std::string& text : generator.chapter(kParagraphs, 30, 200)) {
    vmr::core::ParagraphNode p;
    p.id = vmr::core::new_ulid();
    p.style_id = style.id;
    p.text = std::move(text);
    paragraphs.push_back(std::move(p));
  }

  fmt::print("{} paragraphs of 30 to 200 pointed words, {} 11/14.5, justified\n", kParagraphs,
             style.font_family);
  fmt::print("{:>7} {:>7} {:>9} {:>11} {:>9} {:>7} {:>7} {:>8} {:>9} {:>10} {:>13} {:>8}\n",
             "measure", "lines", "overfull", "worst (pt)", ">= 0.1 pt", "r > 1", "r > 2",
             "r > 4.64", "worst r", "lone word", "letter+ (pt)", "time (s)");
  for (const float measure : kMeasures) {
    Figures f;
    const ts::LineShape shape = ts::uniform_line_shape(measure);
    const auto started = std::chrono::steady_clock::now();
    for (const auto& paragraph : paragraphs) {
      std::vector<ts::LineBreakTrace> trace;
      const auto lines =
          ts::layout_styled_paragraph(store, &typography, paragraph, &style, face, shape,
                                      style.font_size_pt, style.line_height_pt, &trace);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const ts::LineBreakTrace& t = trace[i];
        ++f.lines;
        const float excess = lines[i].width - measure;
        if (excess > kOverfullSlack) {
          ++f.overfull;
          if (excess >= kJustifyTolerance) ++f.overfull_beyond_tolerance;
          f.worst_excess = std::max(f.worst_excess, excess);
        }
        if (t.adjustment_ratio > 1) ++f.ratio_over_1;
        if (t.adjustment_ratio > 2) ++f.ratio_over_2;
        if (t.adjustment_ratio > 4.64f) ++f.ratio_over_cap;
        f.worst_ratio = std::max(f.worst_ratio, t.adjustment_ratio);
        if (i + 1 < lines.size() && lines[i].text.find(' ') == std::string::npos) ++f.lone_words;
        f.largest_letter_extra = std::max(f.largest_letter_extra, t.letter_extra);
      }
    }
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fmt::print(
        "{:>7.0f} {:>7} {:>9} {:>11.3f} {:>9} {:>7} {:>7} {:>8} {:>9.2f} {:>10} {:>13.3f} "
        "{:>8.2f}\n",
        measure, f.lines, f.overfull, f.worst_excess, f.overfull_beyond_tolerance, f.ratio_over_1,
        f.ratio_over_2, f.ratio_over_cap, f.worst_ratio, f.lone_words, f.largest_letter_extra,
        f.seconds);
  }
  return 0;
}
