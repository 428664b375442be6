// invoke: calls of the page through the real dispatcher, one after another.
#include <cstdio>
#include <future>

#include <fmt/format.h>

#include "shell_state.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using namespace vmr;

int run_invoke(probe::Args args) {
  auto p = probe::build_probe_shell(args);
  if (!p) return 2;
  if (args.empty() || args.size() % 2 != 0)
    return probe::usage_error("invoke needs NAME ARGS_JSON pairs");
  bool rejected = false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string text = args[i + 1] == "-" ? probe::read_stdin() : std::string(args[i + 1]);
    auto tree = json::parse_value_tree(text);
    if (!tree) return probe::usage_error("ARGS_JSON: " + tree.error().display());
    std::promise<std::pair<bool, std::string>> answered;
    auto answer = answered.get_future();
    app::CommandCall call{std::string(args[i]), std::move(*tree), false,
                          app::Reply([&answered](bool ok, std::string payload) {
                            answered.set_value({ok, std::move(payload)});
                          })};
    const app::Reply reply = call.reply;
    if (!app::invoke_dispatcher(p->shell, app::program_command_handlers(), std::move(call)))
      reply.reject(app::command_not_found_text(args[i]));
    auto [ok, payload] = answer.get();
    rejected |= !ok;
    fmt::print("{}\n", payload);
    std::fflush(stdout);
  }
  return rejected ? 1 : 0;
}

}  // namespace

VMR_PROBE_COMMAND("invoke",
                  "[--arg ARG]... [--machine-registry FILE] NAME ARGS_JSON [NAME ARGS_JSON]...",
                  run_invoke);
