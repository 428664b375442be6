// vmr-probe anchors < DOCUMENT: the commentary anchor map built from the
// lemmas of every section's commentary flows (all its flows but the primary
// one), the sections' maps gathered into one, as JSON.
#include <iostream>
#include <string>
#include <vector>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/core/anchors_json.hpp"
#include "vmr/core/commentary_anchors.hpp"

namespace {

int run_anchors(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error("anchors reads its document on stdin and takes no arguments");
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  vmr::core::MultiFlowAnchorMap all;
  for (const auto& section : document->sections) {
    const vmr::core::Flow* primary = vmr::core::primary_flow(section);
    if (!primary) continue;
    std::vector<vmr::core::Flow> commentaries;
    for (const auto& flow : section.flows)
      if (&flow != primary) commentaries.push_back(flow);
    vmr::core::MultiFlowAnchorMap built =
        vmr::core::build_multi_flow_anchors(*primary, commentaries);
    for (auto& [id, anchor] : built.anchors)
      vmr::core::insert_anchor_definition(all, std::move(anchor));
    for (auto& [id, links] : built.anchor_to_commentaries)
      for (auto& link : links) vmr::core::insert_commentary_link(all, std::move(link));
  }
  std::string out;
  vmr::json::Writer writer(out, vmr::json::Layout::kPretty);
  if (auto written = vmr::core::MultiFlowAnchorMapReader::write(writer, all); !written)
    return vmr::probe::write_fault_error(written.error());
  std::cout << out << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("anchors", "< DOCUMENT", run_anchors);
