// vmr-probe normalize: Hebrew normalisation of the UTF-8 text on stdin.
#include <iostream>

#include "probe.hpp"
#include "vmr/core/hebrew_normalize.hpp"

namespace {

int run_normalize(vmr::probe::Args args) {
  if (!args.empty()) return vmr::probe::usage_error("normalize reads its text on stdin and takes no arguments");
  std::cout << vmr::core::normalize_hebrew_text(vmr::probe::read_stdin());
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("normalize", "< TEXT", run_normalize);
