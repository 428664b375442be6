// vmr-probe grep --flow FLOW < DOCUMENT: for each paragraph of the flows of
// that id, its id on a line, then the spans that layout uses once the
// document's GREP rules have run, one a line: start and end in characters
// and the format written compact; last "budget spent" when the paragraph's
// rules ran out of their shared budget.
#include <iostream>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/core/grep_rules.hpp"
#include "vmr/core/paragraph_json.hpp"

namespace {

int run_grep(vmr::probe::Args args) {
  if (args.size() != 2 || args[0] != "--flow")
    return vmr::probe::usage_error("grep takes --flow FLOW");
  const std::string flow_id(args[1]);
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const vmr::core::GrepRuleSet rules(document->grep_rules, document->character_styles);
  vmr::core::GrepMatchers matchers(rules);
  std::string out;
  bool found = false;
  for (const auto& section : document->sections) {
    for (const auto& flow : section.flows) {
      if (flow.id != flow_id) continue;
      found = true;
      for (const auto& paragraph : flow.paragraphs) {
        out += vmr::core::format_ulid(paragraph.id) + '\n';
        for (const auto& span : vmr::core::apply_grep_rules(rules, matchers, paragraph.text,
                                                            paragraph.spans, flow_id)) {
          std::string format;
          vmr::json::Writer writer(format, vmr::json::Layout::kCompact);
          if (auto written = vmr::core::CharacterFormatReader::write(writer, span.format); !written)
            return vmr::probe::write_fault_error(written.error());
          out += "  " + std::to_string(span.start) + ' ' + std::to_string(span.end) + ' ' + format +
                 '\n';
        }
        if (matchers.budget_spent()) out += "  budget spent\n";
      }
    }
  }
  if (!found) return vmr::probe::service_error("Flow not found: " + flow_id);
  std::cout << out;
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("grep", "--flow FLOW < DOCUMENT", run_grep);
