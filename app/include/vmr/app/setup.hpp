#pragma once
// The shell's one-time setup, on the main thread before any window exists:
// folders, registry values, settings, start-up file, path policy, bootstrap
// script, log, plugin state, session; AppState registered with the shell;
// then the main window, through the platform's window builder.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vmr/app/platform.hpp"
#include "vmr/app/shell.hpp"

namespace vmr::app {

struct SetupInputs {
  TraceValue startup_trace;
  std::vector<std::string> args;  // the program's path first
  Environment env;
  std::vector<RegistryRoot*> registry;  // user first, then machine
  KnownFolders* known = nullptr;
};

struct MainWindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Velmora";
  int width = 1440, height = 900;
  int min_width = 1024, min_height = 700;
  std::filesystem::path web_data_dir;
  std::string init_script;  // top frame only
};

// Creates the main window and its web view (and sets shell.main_window).
using WindowBuilder = std::function<Status(const MainWindowConfig&)>;

// The error text of a failed window build; the caller stops the start with
// "Failed to setup app: " and it.
Status setup_app(Shell& shell, SetupInputs inputs, const WindowBuilder& build_window);

}  // namespace vmr::app
