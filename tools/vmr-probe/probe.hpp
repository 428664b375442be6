#pragma once
// vmr-probe: one subcommand per engine service. A subcommand prints its result
// on stdout and returns 0; a service error prints the error's display text as
// one line on stdout and returns 1; a usage error prints to stderr and returns 2.
#include <span>
#include <string>
#include <string_view>

#include "vmr/base/read_whole.hpp"

namespace vmr::probe {

using Args = std::span<const std::string_view>;
using Handler = int (*)(Args args);

struct Registrar {
  Registrar(std::string_view name, std::string_view usage, Handler handler);
};

int usage_error(std::string_view message);
int service_error(std::string_view display_text);
std::string read_stdin();
// The same bytes for a subcommand that only reads them (a file on stdin is
// mapped rather than copied).
base::WholeText read_stdin_text();

}  // namespace vmr::probe

#define VMR_PROBE_CONCAT2(a, b) a##b
#define VMR_PROBE_CONCAT(a, b) VMR_PROBE_CONCAT2(a, b)
// VMR_PROBE_COMMAND("order-key", "LOWER UPPER", run_order_key);
#define VMR_PROBE_COMMAND(name, usage, handler) \
  static const ::vmr::probe::Registrar VMR_PROBE_CONCAT(vmr_probe_registrar_, __LINE__){name, usage, handler}
