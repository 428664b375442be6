// vmr-probe template < DOCUMENT: for each multi-flow section, the page
// template its layout is set in, at the document's own page setup: one line
// per frame with its frame id on the first page, its flow, role, slot and
// share of the width, and its rectangle as solved for the first (odd) page
// before any footnote band is sized (bands lie at the foot with no height).
#include <iostream>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/json/number_format.hpp"
#include "vmr/typeset/commentary/multi_flow_frames.hpp"
#include "vmr/typeset/commentary/multi_flow_section.hpp"
#include "vmr/typeset/records/page_setup.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace {

namespace ts = vmr::typeset;

std::string role_name(const ts::FrameRole& role) {
  switch (role.kind) {
    case ts::FrameRoleKind::Main:
      return "Main";
    case ts::FrameRoleKind::InnerSpine:
      return "InnerSpine";
    case ts::FrameRoleKind::OuterMargin:
      return "OuterMargin";
    case ts::FrameRoleKind::BottomBand:
      return "BottomBand";
    case ts::FrameRoleKind::Column:
      return "Column " + std::to_string(role.column);
  }
  return "?";
}

std::string number(float v) {
  return std::string(vmr::json::format_f32(v).view());
}

int run_template(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error("template reads its document on stdin and takes no arguments");
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const ts::PageSetup setup = ts::read_page_setup(*document);
  for (const auto& section : document->sections) {
    if (ts::plan_section(*document, section).mode != ts::SectionMode::MultiFlow) continue;
    const ts::PageTemplate t = ts::section_page_template(section, setup);
    const auto rects =
        ts::layout_multi_flow(setup.page_width_pt, setup.page_height_pt, setup.margin_inside_pt,
                              setup.margin_outside_pt, setup.margin_top_pt, t.frames, false);
    std::cout << "section " << section.name << ": expansion " << t.expansion_flow_id.value_or("-")
              << " footnote " << t.footnote_flow_id.value_or("-") << '\n';
    for (const ts::FrameTemplate& frame : t.frames) {
      ts::Rect rect;
      for (const ts::FrameRect& r : rects) {
        if (r.name == frame.flow_id) {
          rect = r.rect;
          break;
        }
      }
      std::cout << "  frame_1_" << frame.flow_id << " flow " << frame.flow_id << " role "
                << role_name(frame.role) << " slot " << static_cast<unsigned>(frame.slot)
                << " share " << (frame.proportion ? number(*frame.proportion) : "-") << " rect "
                << number(rect.x) << ' ' << number(rect.y) << ' ' << number(rect.width) << ' '
                << number(rect.height) << '\n';
    }
  }
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("template", "< DOCUMENT", run_template);
