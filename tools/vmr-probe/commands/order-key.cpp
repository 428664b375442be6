// vmr-probe order-key LOWER UPPER: "-" stands for no bound, "" for the empty key.
#include <iostream>
#include <optional>

#include "probe.hpp"
#include "vmr/core/order_key.hpp"

namespace {

// An empty argument is not "no bound": it becomes an OrderKey like any other text, and only a lone
// "-" gives nullopt.
std::optional<vmr::core::OrderKey> bound(std::string_view arg) {
  if (arg == "-") return std::nullopt;
  return vmr::core::OrderKey(arg);
}

int run_order_key(vmr::probe::Args args) {
  if (args.size() != 2) return vmr::probe::usage_error("order-key takes LOWER and UPPER ('-' for none)");
  // The order of the bounds matters: the first argument is the lower one.
  const auto key = vmr::core::order_key_between(bound(args[0]), bound(args[1]));
  if (!key) return vmr::probe::service_error(key.error().display());
  std::cout << *key << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("order-key", "LOWER UPPER  ('-' for no bound)", run_order_key);
