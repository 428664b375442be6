#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "probe.hpp"
#include "vmr/base/read_whole.hpp"

namespace vmr::probe {
namespace {

struct Entry {
  std::string usage;
  Handler handler;
};

std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> commands;
  return commands;
}

void print_usage(std::ostream& out) {
  out << "usage: vmr-probe SUBCOMMAND [ARGS]\n";
  for (const auto& [name, entry] : registry()) out << "  " << name << ' ' << entry.usage << '\n';
}

bool asks_help(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

}  // namespace

Registrar::Registrar(std::string_view name, std::string_view usage, Handler handler) {
  registry().emplace(std::string(name), Entry{std::string(usage), handler});
}

int usage_error(std::string_view message) {
  std::cerr << "vmr-probe: " << message << '\n';
  return 2;
}

int service_error(std::string_view display_text) {
  std::cout << display_text << '\n';
  return 1;
}

// The subcommands that take stdin read it whole and only here, so the
// descriptor is read directly, past the stream's buffer. A failed read gives
// no text, which the subcommand's reader rejects.
std::string read_stdin() {
  auto text = base::read_whole(STDIN_FILENO);
  return text ? std::move(*text) : std::string();
}

base::WholeText read_stdin_text() {
  auto text = base::read_whole_text(STDIN_FILENO);
  return text ? std::move(*text) : base::WholeText();
}

}  // namespace vmr::probe

int main(int argc, char** argv) {
  using namespace vmr::probe;
  std::ios::sync_with_stdio(false);
  if (argc < 2) {
    print_usage(std::cerr);
    return 2;
  }
  if (asks_help(argv[1])) {
    print_usage(std::cout);
    return 0;
  }
  const auto it = registry().find(std::string_view(argv[1]));
  if (it == registry().end()) {
    print_usage(std::cerr);
    return usage_error(std::string("unknown subcommand: ") + argv[1]);
  }
  std::vector<std::string_view> args(argv + 2, argv + argc);
  // Asked before any argument is read, so no subcommand waits on stdin.
  if (!args.empty() && asks_help(args.front())) {
    std::cout << "usage: vmr-probe " << it->first << ' ' << it->second.usage << '\n';
    return 0;
  }
  const int rc = it->second.handler(args);
  std::cout.flush();
  return rc;
}
