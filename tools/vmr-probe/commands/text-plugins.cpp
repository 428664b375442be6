// vmr-probe shield | acronyms < TEXT: the text as the built-in plugin
// rewrites it. vmr-probe holy-names < TEXT: one line per holy name found,
// the name, its start and its length in characters.
#include <iostream>

#include "probe.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace {

using vmr::plugins::TextRewrite;

template <TextRewrite (*Rewrite)(std::string_view)>
int run_rewrite(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error("reads its text on stdin and takes no arguments");
  std::cout << Rewrite(vmr::probe::read_stdin()).text;
  return 0;
}

int run_holy_names(vmr::probe::Args args) {
  if (!args.empty())
    return vmr::probe::usage_error("holy-names reads its text on stdin and takes no arguments");
  for (const auto& found : vmr::plugins::find_holy_names(vmr::probe::read_stdin()))
    std::cout << found.name << ' ' << found.start << ' ' << found.length << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("shield", "< TEXT", run_rewrite<vmr::plugins::shield_holy_names>);
VMR_PROBE_COMMAND("acronyms", "< TEXT", run_rewrite<vmr::plugins::style_acronyms>);
VMR_PROBE_COMMAND("holy-names", "< TEXT", run_holy_names);
