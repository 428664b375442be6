// bootstrap: the page initialisation script that setup builds.
#include <cstdio>

#include "shell_state.hpp"

namespace {

int run_bootstrap(vmr::probe::Args args) {
  auto p = vmr::probe::build_probe_shell(args);
  if (!p) return 2;
  // Arguments still left after the shell is built are ones this command does not take.
  if (!args.empty())
    return vmr::probe::usage_error("bootstrap takes only --arg and --machine-registry");
  // Written by size, with no newline added, so the output is exactly the script's bytes.
  std::fwrite(p->bootstrap_script.data(), 1, p->bootstrap_script.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("bootstrap", "[--arg ARG]... [--machine-registry FILE]", run_bootstrap);
