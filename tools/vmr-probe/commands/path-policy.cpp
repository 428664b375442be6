// path-policy: one test of the path policy over a projects folder and the
// paths allowed and registered before it.
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "probe.hpp"
#include "vmr/app/path_policy.hpp"

namespace {

using namespace vmr;

int run_path_policy(probe::Args args) {
  std::optional<std::string> root;
  std::vector<std::string> allow, update;
  // Options are taken off the front in pairs until the first argument that is not one, so they
  // must all come before the verb. With "--root /p --allow /p/a check /p/a", two rounds leave
  // "check /p/a", the two arguments required below.
  while (args.size() >= 2 &&
         (args[0] == "--root" || args[0] == "--allow" || args[0] == "--update")) {
    // A repeated --root replaces the earlier one, while --allow and --update add up.
    if (args[0] == "--root") root = std::string(args[1]);
    if (args[0] == "--allow") allow.emplace_back(args[1]);
    if (args[0] == "--update") update.emplace_back(args[1]);
    args = args.subspan(2);
  }
  if (!root || args.size() != 2 || (args[0] != "check" && args[0] != "check-update"))
    return probe::usage_error(
        "path-policy --root DIR [--allow PATH]... [--update PATH]... check|check-update PATH");
  // The allowed and update paths must be registered before the check, which judges against the
  // policy as it stands then.
  app::PathPolicy policy = app::make_path_policy(*root);
  for (const auto& a : allow) app::allow_path(policy, a);
  for (const auto& u : update) app::register_update_file(policy, u);
  const auto checked = args[0] == "check" ? app::check_path(policy, args[1])
                                          : app::check_update_path(policy, args[1]);
  if (!checked) {
    // A refusal is a result of the test, so its text goes to stdout like an accepted path; the
    // exit code 1 tells the two apart.
    fmt::print("{}\n", checked.error());
    return 1;
  }
  fmt::print("{}\n", checked->string());
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("path-policy",
                  "--root DIR [--allow PATH]... [--update PATH]... check|check-update PATH",
                  run_path_policy);
