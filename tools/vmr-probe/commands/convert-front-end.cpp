// vmr-probe convert-front-end: reads the front end's own document form on
// stdin, converts it into a document and prints its document.json.
#include <iostream>
#include <string>

#include "probe.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/front_end_state_reader.hpp"

namespace {

int run_convert_front_end(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error(
        "convert-front-end reads its document on stdin and takes no arguments");
  auto state = vmr::core::read_front_end_state_text(vmr::probe::read_stdin());
  if (!state) return vmr::probe::service_error(state.error().display());
  const vmr::core::DocumentRoot document =
      vmr::core::document_from_multi_flow_state(std::move(*state));
  std::string out;
  if (auto written = vmr::core::write_document_json(out, document); !written)
    return vmr::probe::service_error(written.error().display());
  std::cout << out;
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("convert-front-end", "< FRONT-END-STATE-JSON", run_convert_front_end);
