// vmr-probe classify < DOCUMENT: for each section, the page layout the
// layout classifier picks, the flows filling its places, its rationale, its
// basis and its warnings.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/typeset/commentary/layout_classifier.hpp"

namespace {

// The comma goes in only once something has been written: "a" and "b" give "a,b", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

// The dash keeps the field in the printed line when no flow fills that place.
std::string or_none(const std::optional<std::string>& id) {
  return id ? *id : "-";
}

// std::visit picks the overload for the layout that c.kind holds, so a new kind of layout needs
// its own overload here before the command compiles.
struct KindFields {
  std::string operator()(const vmr::typeset::SingleFlowLayout& k) const { return "flow=" + k.flow; }
  std::string operator()(const vmr::typeset::ParallelColumnsLayout& k) const {
    return "flows=" + joined(k.flows) + " columns=" + std::to_string(k.columns);
  }
  std::string operator()(const vmr::typeset::TzuratHaDafLayout& k) const {
    // With main "a", inner "b" and nothing else set, this gives "main=a inner=b outer=-
    // expansion=- footnote_band=false".
    return "main=" + k.main_flow + " inner=" + or_none(k.inner_flow) +
           " outer=" + or_none(k.outer_flow) + " expansion=" + or_none(k.expansion_flow) +
           " footnote_band=" + (k.footnote_band ? "true" : "false");
  }
  std::string operator()(const vmr::typeset::FootnoteBandLayout& k) const {
    return "primary=" + k.primary_flow + " footnote=" + k.footnote_flow +
           " body=" + joined(k.body_flows);
  }
  std::string operator()(const vmr::typeset::CustomConstraintsLayout& k) const {
    return "flows=" + joined(k.flows);
  }
};

int run_classify(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error("classify reads its document on stdin and takes no arguments");
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  for (const auto& section : document->sections) {
    // The classifier is handed a summary of the section's structure, not the section, so its
    // choice can rest only on what the summary carries.
    const auto c =
        vmr::typeset::classify_section_layout(vmr::typeset::summarize_section_structure(section));
    std::cout << "section " << section.name << ": " << vmr::typeset::layout_kind_name(c.kind) << ' '
              << std::visit(KindFields{}, c.kind) << '\n'
              << "  basis: " << vmr::typeset::classification_basis_name(c.basis) << '\n'
              << "  rationale: " << c.rationale << '\n';
    // A section without warnings ends at its rationale line.
    for (const auto& w : c.warnings) std::cout << "  warning: " << w << '\n';
  }
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("classify", "< DOCUMENT", run_classify);
