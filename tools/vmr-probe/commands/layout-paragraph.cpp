// layout-paragraph --width PT [--family F] [--size PT] [--leading PT]
//   [--align justify|start|end|center] [--dir rtl|ltr] [--drop-cap LINES]
//   [--optical-margins]
// The paragraph text on stdin, laid out in the default body style changed by
// the options; per line: width, adjustment ratio, how justification filled
// the line (spaces, letters or spacing; "-" when it was not justified) with
// the points added to each dilatable letter, demerits and text.
#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "parse_number.hpp"
#include "probe.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/shaping/bidi.hpp"

namespace {

using vmr::probe::parse_number;
using vmr::probe::usage_error;

// Lays out one paragraph from stdin and prints a line of tab-separated columns for each line of
// the result. run_layout_paragraph changes a copy of the default body style by the options, reads
// the text, settles the alignment, resolves the face and calls the layout, which also fills a
// trace of its line breaks. figure and justification turn that trace into columns, with a dash for
// a figure that is not a number or a mode that is not set. The alignment waits for the text
// because its start and end sides can depend on it.
std::string figure(double v, int decimals) {
  return std::isnan(v) ? "-" : fmt::format("{:.{}f}", v, decimals);
}

// Justification modes in the order of their codes.
std::string justification(const vmr::typeset::LineBreakTrace& t) {
  // The mode's code is the index into this array, so the order must follow the codes: 1 gives
  // "letters", and 3 or more lies past the end and prints "?".
  static constexpr std::string_view kModes[] = {"spaces", "letters", "spacing"};
  // Two dashes with a tab between them fill both columns, so the demerits and the text keep their
  // places.
  if (!t.justification_mode) return "-\t-";
  const std::string_view mode =
      *t.justification_mode < std::size(kModes) ? kModes[*t.justification_mode] : "?";
  return fmt::format("{}\t{:.3f}", mode, t.letter_extra);
}

int run_layout_paragraph(vmr::probe::Args args) {
  namespace core = vmr::core;
  namespace ts = vmr::typeset;
  core::ParagraphStyle style = core::default_body_style();
  std::optional<float> width;
  std::string_view align = "justify";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A value option that comes last fails this test in its branch and falls through to the
    // unexpected argument error.
    const bool has_value = i + 1 < args.size();
    if ((a == "--width" || a == "--size" || a == "--leading") && has_value) {
      const auto v = parse_number<float>(args[++i]);
      if (!v) return usage_error(fmt::format("{} takes a number of points", a));
      if (a == "--width") width = *v;
      if (a == "--size") style.font_size_pt = *v;
      // Size and leading are set apart: --size alone keeps the line height of the default style.
      if (a == "--leading") style.line_height_pt = *v;
    } else if (a == "--family" && has_value) {
      style.font_family = std::string(args[++i]);
    } else if (a == "--align" && has_value) {
      align = args[++i];
      if (align != "justify" && align != "start" && align != "end" && align != "center")
        return usage_error("--align takes justify, start, end or center");
    } else if (a == "--dir" && has_value) {
      const std::string_view dir = args[++i];
      if (dir != "rtl" && dir != "ltr") return usage_error("--dir takes rtl or ltr");
      style.direction = dir == "rtl" ? core::Direction::Rtl : core::Direction::Ltr;
    } else if (a == "--drop-cap" && has_value) {
      const auto lines = parse_number<std::size_t>(args[++i]);
      if (!lines) return usage_error("--drop-cap takes a number of lines");
      core::DropCapConfig drop_cap;
      drop_cap.enabled = true;
      drop_cap.lines = *lines;
      style.drop_cap = drop_cap;
    } else if (a == "--optical-margins") {
      style.optical_margin = core::OpticalMarginConfig{true, 1.0f, true, true};
    } else {
      return usage_error(fmt::format("layout-paragraph: unexpected argument {}", a));
    }
  }
  // The width has no default, and its absence is reported before stdin is read.
  if (!width) return usage_error("layout-paragraph needs --width PT");

  core::ParagraphNode paragraph;
  paragraph.id = core::new_ulid();
  paragraph.style_id = style.id;
  paragraph.text = vmr::probe::read_stdin();

  // Start and end sides follow --dir, else the text's own direction.
  const bool rtl = style.direction ? *style.direction == core::Direction::Rtl
                                   : ts::paragraph_bidi_levels(paragraph.text).is_rtl;
  if (align == "justify") style.alignment = core::Alignment::Justified;
  if (align == "center") style.alignment = core::Alignment::Center;
  // Start is the side where reading begins: right for right-to-left text, left otherwise.
  if (align == "start") style.alignment = rtl ? core::Alignment::Right : core::Alignment::Left;
  if (align == "end") style.alignment = rtl ? core::Alignment::Left : core::Alignment::Right;

  const ts::FontStore store = ts::build_font_store();
  // The face is resolved after the options, since --family may have changed the family.
  const std::string face = ts::resolve_face_for_weight(store, style.font_family, style.font_weight);
  const ts::TypographySettings typography;
  std::vector<ts::LineBreakTrace> trace;
  const auto lines = ts::layout_styled_paragraph(store, &typography, paragraph, &style, face,
                                                 ts::uniform_line_shape(*width), style.font_size_pt,
                                                 style.line_height_pt, &trace);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The trace may hold fewer entries than there are lines; a line without one gets a default
    // entry instead of a read past the end.
    const ts::LineBreakTrace t = i < trace.size() ? trace[i] : ts::LineBreakTrace{};
    std::cout << fmt::format("{:.3f}\t{}\t{}\t{}\t{}\n", lines[i].width,
                             figure(t.adjustment_ratio, 4), justification(t), figure(t.demerits, 1),
                             lines[i].text);
  }
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND(
    "layout-paragraph",
    "--width PT [--family F] [--size PT] [--leading PT] [--align justify|start|end|center] "
    "[--dir rtl|ltr] [--drop-cap LINES] [--optical-margins] < TEXT",
    run_layout_paragraph);
