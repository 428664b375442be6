// vmr-probe strip-ts: the plugin loader's TypeScript rewrites over the text
// on stdin, printed with no line feed added.
#include <cstdio>

#include "probe.hpp"
#include "vmr/app/typescript_strip.hpp"
#include "vmr/base/utf8.hpp"

namespace {

int run_strip_ts(vmr::probe::Args args) {
  if (!args.empty()) return vmr::probe::usage_error("strip-ts reads its text on stdin and takes no arguments");
  const std::string text = vmr::probe::read_stdin();
  if (!vmr::utf8::is_valid(text)) return vmr::probe::service_error("text is not valid UTF-8");
  const auto stripped = vmr::app::strip_typescript(text);
  if (!stripped) return vmr::probe::service_error(stripped.error());
  std::fwrite(stripped->data(), 1, stripped->size(), stdout);
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("strip-ts", "< TEXT", run_strip_ts);
