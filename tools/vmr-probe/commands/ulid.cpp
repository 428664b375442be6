// vmr-probe ulid TEXT | ulid --new N
#include <cstdint>
#include <iostream>

#include "parse_number.hpp"
#include "probe.hpp"
#include "vmr/core/ids.hpp"

namespace {

// Exits with 2 for wrong usage and 1 for text that does not parse.
int run_ulid(vmr::probe::Args args) {
  if (args.size() == 2 && args[0] == "--new") {
    const auto count = vmr::probe::parse_number<std::uint64_t>(args[1]);
    if (!count) return vmr::probe::usage_error("ulid --new takes a count");
    // A count of 0 prints nothing and still succeeds.
    for (std::uint64_t i = 0; i < *count; ++i) std::cout << vmr::core::format_ulid(vmr::core::new_ulid()) << '\n';
    return 0;
  }
  if (args.size() != 1) return vmr::probe::usage_error("ulid takes TEXT, or --new N");
  const auto id = vmr::core::parse_ulid(args[0]);
  if (!id) return vmr::probe::service_error(id.error().display());
  // Prints the parsed id formatted again, not the text as typed, so the round trip through both
  // functions shows.
  std::cout << vmr::core::format_ulid(*id) << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("ulid", "TEXT | --new N", run_ulid);
