/*
 * Builds a headless application shell for a probe subcommand. Leading options come off the
 * caller's arguments first, because they supply the program arguments and registry path that setup
 * needs. The shell is then pointed at services held in the same heap object, and setup runs last,
 * handing back its window configuration through a callback.
 */
#include "shell_state.hpp"

#include <cstdio>

#include "vmr/app/file_uri.hpp"
#include "vmr/app/launch_rules.hpp"

namespace vmr::probe {

app::Status PrintingOpener::open_url(std::string_view url) {
  // The view need not end in a null byte, so its length is passed as the precision.
  std::fprintf(stderr, "open %.*s\n", static_cast<int>(url.size()), url.data());
  std::fflush(stderr);
  return {};
}

app::Status PrintingOpener::open_folder(const std::filesystem::path& folder) {
  const auto uri = app::file_uri_for(folder);
  if (!uri) return std::unexpected(uri.error());
  return open_url(*uri);
}

std::unique_ptr<ProbeShell> build_probe_shell(Args& args) {
  auto p = std::make_unique<ProbeShell>();
  std::vector<std::string> program_args{"velmora"};
  std::string machine_registry = app::kMachineRegistryFile;
  // Stops at the first other word: "--arg a --arg b run" leaves "run" for the caller. A repeated
  // registry option replaces the earlier one.
  while (!args.empty() && (args[0] == "--arg" || args[0] == "--machine-registry")) {
    if (args.size() < 2) {
      usage_error(std::string(args[0]) + " needs a value");
      return nullptr;
    }
    if (args[0] == "--arg")
      program_args.emplace_back(args[1]);
    else
      machine_registry = std::string(args[1]);
    args = args.subspan(2);
  }
  p->user_registry = std::make_unique<app::KeyFileRegistryRoot>(app::user_registry_file());
  p->machine_registry = std::make_unique<app::KeyFileRegistryRoot>(machine_registry);

  // These pointers aim into the object p owns, which must therefore keep its address; moving the
  // unique_ptr does not change it.
  app::Shell& shell = p->shell;
  shell.opener = &p->opener;
  shell.events = &p->events;
  shell.main_thread = &p->poster;
  shell.dialog = &p->dialog;
  shell.file_dialogs = &p->file_dialogs;
  shell.memory = &p->memory;
  shell.quit = [](int) {};

  const app::Environment env = app::process_environment();
  app::SetupInputs inputs;
  inputs.startup_trace = app::usable_env_value(env, "VMR_STARTUP_TRACE");
  inputs.args = std::move(program_args);
  inputs.env = env;
  inputs.registry = {p->user_registry.get(), p->machine_registry.get()};
  inputs.known = &p->known;
  // Lets the callback fill in the object while p keeps ownership for the return.
  ProbeShell* raw = p.get();
  const auto done = app::setup_app(shell, std::move(inputs),
                                   [raw](const app::MainWindowConfig& config) -> app::Status {
                                     raw->bootstrap_script = config.init_script;
                                     raw->shell.main_window = &raw->window;
                                     return {};
                                   });
  if (!done) {
    std::printf("Failed to setup app: %s\n", done.error().c_str());
    return nullptr;
  }
  return p;
}

}  // namespace vmr::probe
