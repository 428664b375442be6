// The argument table against the page's list of keys and against the
// handlers that read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell_fixture.hpp"
#include "vmr/app/command_args.hpp"
#include "vmr/app/dispatcher.hpp"

namespace vmr::app {
namespace {

using testing::Answer;
using Keys = std::vector<std::string>;

// Commands whose arguments the page never writes: the start-up timings are
// sent by the host's own bootstrap script.
const std::vector<std::string> kHostWritten = {"vmr_report_startup_trace"};

// `renderPdf` is `vmr_render_pdf`, as the page names its commands.
std::string page_command_name(std::string_view operation) {
  std::string name = "vmr_";
  for (const char c : operation) {
    if (c >= 'A' && c <= 'Z') {
      name += '_';
      name += static_cast<char>(c - 'A' + 'a');
    } else {
      name += c;
    }
  }
  return name;
}

// The page's COMMAND_PARAMS, operation by operation; a line of it that is
// not `name: ["key", ...],` fails the reading, so a change of its shape is
// seen rather than skipped.
std::map<std::string, Keys> read_page_params(std::string_view source, std::string& error) {
  std::map<std::string, Keys> params;
  const std::string_view start = "export const COMMAND_PARAMS";
  const auto at = source.find(start);
  if (at == std::string_view::npos) {
    error = "no `export const COMMAND_PARAMS` in the adapter";
    return params;
  }
  std::istringstream lines{std::string(source.substr(at))};
  std::string line;
  std::getline(lines, line);  // the declaration
  const std::regex entry(R"(^\s*(\w+): \[(.*)\],$)");
  const std::regex key(R"re("(\w+)")re");
  while (std::getline(lines, line)) {
    if (line == "};") return params;
    if (line.find_first_not_of(' ') == std::string::npos || line.find("//") != std::string::npos)
      continue;
    std::smatch m;
    if (!std::regex_match(line, m, entry)) {
      error = "unreadable line of COMMAND_PARAMS: " + line;
      return params;
    }
    const std::string list = m[2];
    Keys& keys = params[m[1]];
    for (auto k = std::sregex_iterator(list.begin(), list.end(), key); k != std::sregex_iterator();
         ++k)
      keys.push_back((*k)[1]);
  }
  error = "COMMAND_PARAMS is not closed";
  return params;
}

std::map<std::string, Keys> host_params() {
  std::map<std::string, Keys> params;
  for (const auto& arg : kCommandArgs)
    params[std::string(arg.command)].push_back(std::string(arg.key));
  return params;
}

std::string joined(const Keys& keys) {
  std::string out = "[";
  for (const auto& k : keys) out += (out.size() > 1 ? ", " : "") + k;
  return out + "]";
}

bool is_command(std::string_view name) {
  for (const auto& op : kHostOperations)
    if (op.kind != CommandKind::kEvent && op.name == name) return true;
  return false;
}

TEST(CommandArgs, PageAndHostNameTheSameKeys) {
  const std::string source =
      testing::read_text(std::string(VMR_SOURCE_DIR) + "/ui/src/host/shellHostAdapter.ts");
  std::string error;
  const auto page = read_page_params(source, error);
  ASSERT_EQ(error, "");
  ASSERT_FALSE(page.empty());
  const auto host = host_params();
  for (const auto& [operation, keys] : page) {
    const std::string command = page_command_name(operation);
    EXPECT_TRUE(is_command(command)) << "the page's " << operation << " names no command";
    const auto it = host.find(command);
    const Keys held = it == host.end() ? Keys{} : it->second;
    EXPECT_EQ(held, keys) << "the page sends " << operation << " the keys " << joined(keys)
                          << ", the host's table holds " << joined(held) << " for " << command;
  }
  for (const auto& [command, keys] : host) {
    if (std::ranges::find(kHostWritten, command) != kHostWritten.end()) continue;
    bool sent = false;
    for (const auto& [operation, page_keys] : page) sent |= page_command_name(operation) == command;
    EXPECT_TRUE(sent) << "the host's table holds " << joined(keys) << " for " << command
                      << ", which the page's COMMAND_PARAMS does not list";
  }
}

TEST(CommandArgs, EveryCommandHasAHandler) {
  const CommandHandlers& handlers = program_command_handlers();
  for (std::size_t i = 0; i < kHostOperations.size(); ++i)
    if (kHostOperations[i].kind != CommandKind::kEvent)
      EXPECT_NE(handlers.by_index[i], nullptr) << kHostOperations[i].name << " has no handler";
}

// The first argument of each command in the table, as its handler reads it:
// a call without it names it as missing when it is required, and a call whose
// arguments came as bytes names it whatever it is.
TEST(CommandArgs, HandlersReadTheTablesKeys) {
  testing::TestShell t;
  std::vector<std::string_view> seen;
  for (const auto& arg : kCommandArgs) {
    if (std::ranges::find(seen, arg.command) != seen.end()) continue;
    seen.push_back(arg.command);
    const std::string command(arg.command);
    const std::string key(arg.key);
    const std::string wrapper = "invalid args `" + key + "` for command `" + command + "`: ";
    std::optional<std::string_view> first_required;
    for (const auto& a : kCommandArgs)
      if (a.command == arg.command && a.required) {
        first_required = a.key;
        break;
      }
    if (first_required) {
      const std::string k(*first_required);
      EXPECT_EQ(t.invoke(command, "{}"),
                testing::rejected("invalid args `" + k + "` for command `" + command +
                                  "`: command " + command + " missing required key " + k));
    }
    CommandCall call;
    call.name = command;
    call.args = nullptr;
    call.bytes_payload = true;
    EXPECT_EQ(t.dispatch(program_command_handlers(), std::move(call)),
              testing::rejected(wrapper + "command " + command + " expected a value for key " +
                                key + " but the IPC call used a bytes payload"));
  }
}

}  // namespace
}  // namespace vmr::app
