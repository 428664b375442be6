// invoke: calls of the page through the real dispatcher, one after another.
// --dialog-answer TEXT answers every file dialog with TEXT (a URL when it
// holds "://"); without it every dialog is cancelled. Each dialog asked for
// is written to stderr as one line of JSON.
#include <cstdio>
#include <future>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "shell_state.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

using namespace vmr;

int run_invoke(probe::Args given) {
  // The shell's own options stay for build_probe_shell, in any order.
  std::vector<std::string_view> kept;
  std::optional<std::string> dialog_answer;
  std::size_t i = 0;
  for (; i < given.size(); i += 2) {
    const auto option = given[i];
    if (option != "--arg" && option != "--machine-registry" && option != "--dialog-answer") break;
    if (i + 1 >= given.size()) return probe::usage_error(std::string(option) + " needs a value");
    if (option == "--dialog-answer") {
      dialog_answer = std::string(given[i + 1]);
    } else {
      kept.push_back(option);
      kept.push_back(given[i + 1]);
    }
  }
  kept.insert(kept.end(), given.begin() + static_cast<std::ptrdiff_t>(i), given.end());
  probe::Args args(kept);
  auto p = probe::build_probe_shell(args);
  if (!p) return 2;
  p->file_dialogs.set_answer(dialog_answer);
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
                  "[--arg ARG]... [--machine-registry FILE] [--dialog-answer TEXT] NAME ARGS_JSON "
                  "[NAME ARGS_JSON]...",
                  run_invoke);
