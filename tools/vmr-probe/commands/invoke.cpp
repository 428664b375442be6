// invoke: calls of the page through the real dispatcher, one after another,
// all in one shell and session.
// --dialog-answer TEXT answers every file dialog with TEXT (a URL when it
// holds "://"); without it every dialog is cancelled. Each dialog asked for
// is written to stderr as one line of JSON.
// --lines reads the calls from stdin instead, one JSON object
// {"command":NAME,"args":ARGS} a line (empty lines skipped), and answers each
// with one line, {"ok":true,"answer":ANSWER} or {"ok":false,"error":TEXT};
// after each it writes to stderr the layout cache's counts for that call and
// the call's time on the host, from reading the line to the answer written:
// "cache hits H misses M discarded D ms T".
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "shell_state.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"

namespace {

using namespace vmr;

struct Answer {
  bool ok = false;
  std::string payload;
};

Answer call_command(probe::ProbeShell& p, std::string name, nlohmann::json args,
                    std::optional<app::ArgsText> args_text = std::nullopt) {
  std::promise<Answer> answered;
  auto answer = answered.get_future();
  app::CommandCall call{name, std::move(args), false,
                        app::Reply([&answered](bool ok, std::string payload) {
                          answered.set_value({ok, std::move(payload)});
                        }),
                        std::move(args_text)};
  const app::Reply reply = call.reply;
  if (!app::invoke_dispatcher(p.shell, app::program_command_handlers(), std::move(call)))
    reply.reject(app::command_not_found_text(name));
  return answer.get();
}

// One line of --lines.
struct LineCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

const json::RecordDescriptor<LineCall>& line_call_descriptor() {
  using R = LineCall;
  static const json::RecordDescriptor<R> d("struct LineCall",
                                           {
                                               json::required<&R::command>("command"),
                                               json::defaulted<&R::args>("args"),
                                           });
  return d;
}
using LineCallReader = json::RecordOf<LineCall, &line_call_descriptor>;

using typeset::CacheCounts;

// The session's layout cache counts so far; none while it is poisoned.
CacheCounts cache_counts(probe::ProbeShell& p) {
  auto session = p.shell.state->session->lock();
  if (!session) return {};
  return (*session)->engine->cache_counts();
}

int run_lines(probe::ProbeShell& p) {
  bool rejected = false;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const auto start = std::chrono::steady_clock::now();
    const CacheCounts before = cache_counts(p);
    std::string out;
    // The arguments stay text, as a message of the page does; a line that
    // its text alone cannot say (a mistake, a repeated key, no object, no
    // command name) is read through its record, which gives the answer.
    auto text = app::read_call_text(line, "command");
    Answer answer;
    if (text && *text && (*text)->name) {
      std::optional<app::ArgsText> args;
      if ((*text)->args)
        args = app::ArgsText{std::string(*(*text)->args),
                             json::TextCursor::tree_allowance(line.size())};
      answer = call_command(p, std::move(*(*text)->name), nlohmann::json::object(), std::move(args));
    } else if (auto call = json::read_text<LineCallReader>(line); !call) {
      answer = {false, call.error().display()};
    } else {
      answer = call_command(p, std::move(call->command), std::move(call->args));
    }
    rejected |= !answer.ok;
    // An answer can be a book's pages: written where it lies, not copied.
    if (answer.ok) {
      std::fputs(R"({"ok":true,"answer":)", stdout);
      std::fwrite(answer.payload.data(), 1, answer.payload.size(), stdout);
    } else {
      out += R"({"ok":false,"error":)";
      json::append_json_string(out, answer.payload);
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    std::fputs("}\n", stdout);
    std::fflush(stdout);
    const CacheCounts after = cache_counts(p);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    fmt::print(stderr, "cache hits {} misses {} discarded {} ms {:.3f}\n", after.hits - before.hits,
               after.misses - before.misses, after.discarded - before.discarded, took.count());
    std::fflush(stderr);
  }
  return rejected ? 1 : 0;
}

int run_invoke(probe::Args given) {
  // The shell's own options stay for build_probe_shell, in any order.
  std::vector<std::string_view> kept;
  std::optional<std::string> dialog_answer;
  bool lines = false;
  std::size_t i = 0;
  while (i < given.size()) {
    const auto option = given[i];
    if (option == "--lines") {
      lines = true;
      ++i;
      continue;
    }
    if (option != "--arg" && option != "--machine-registry" && option != "--dialog-answer") break;
    if (i + 1 >= given.size()) return probe::usage_error(std::string(option) + " needs a value");
    if (option == "--dialog-answer") {
      dialog_answer = std::string(given[i + 1]);
    } else {
      kept.push_back(option);
      kept.push_back(given[i + 1]);
    }
    i += 2;
  }
  kept.insert(kept.end(), given.begin() + static_cast<std::ptrdiff_t>(i), given.end());
  probe::Args args(kept);
  auto p = probe::build_probe_shell(args);
  if (!p) return 2;
  p->file_dialogs.set_answer(dialog_answer);
  if (lines) {
    if (!args.empty()) return probe::usage_error("invoke --lines takes its calls on stdin");
    return run_lines(*p);
  }
  if (args.empty() || args.size() % 2 != 0)
    return probe::usage_error("invoke needs NAME ARGS_JSON pairs");
  bool rejected = false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string text = args[i + 1] == "-" ? probe::read_stdin() : std::string(args[i + 1]);
    auto tree = json::parse_value_tree(text);
    if (!tree) return probe::usage_error("ARGS_JSON: " + tree.error().display());
    const Answer answer = call_command(*p, std::string(args[i]), std::move(*tree));
    rejected |= !answer.ok;
    fmt::print("{}\n", answer.payload);
    std::fflush(stdout);
  }
  return rejected ? 1 : 0;
}

}  // namespace

VMR_PROBE_COMMAND("invoke",
                  "[--arg ARG]... [--machine-registry FILE] [--dialog-answer TEXT] "
                  "(--lines | NAME ARGS_JSON [NAME ARGS_JSON]...)",
                  run_invoke);
