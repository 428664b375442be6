// uri-list-path: reads a text/uri-list on stdin and prints the path that a
// drop of it on the main window would open, or nothing.
#include <cstdio>

#include "probe.hpp"
#include "vmr/app/file_drop.hpp"

namespace {

int run_uri_list_path(vmr::probe::Args args) {
  if (!args.empty()) return vmr::probe::usage_error("uri-list-path takes its list on stdin");
  if (const auto path = vmr::app::dropped_file_path(vmr::probe::read_stdin()))
    std::printf("%s\n", path->c_str());
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("uri-list-path", "(a text/uri-list on stdin)", run_uri_list_path);
