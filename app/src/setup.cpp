/*
 * Brings the application up: it finds the folders, loads the settings, sets the path policy, opens
 * the log and builds the plugin system, then gathers the results in the application state and
 * builds the main window. The state must be in place before the window, because commands from the
 * page read it. Trace marks separate the stages when tracing is on.
 */
#include "vmr/app/setup.hpp"

#include <system_error>

#include <fmt/format.h>

#include "vmr/app/app_context.hpp"
#include "vmr/app/bootstrap.hpp"
#include "vmr/app/folders.hpp"
#include "vmr/app/launch_rules.hpp"

namespace vmr::app {
namespace fs = std::filesystem;

Status setup_app(Shell& shell, SetupInputs in, const WindowBuilder& build_window) {
  const bool tracing = in.startup_trace.has_value();
  // The trace output and the known folders are dereferenced without a check, so the caller must
  // set both.
  TraceOutput& out = *shell.trace_out;
  trace_mark(out, tracing, "app-ready");

  const fs::path data_dir = resolve_data_dir(in.env, *in.known);
  const RegistryValues registry = read_registry_values(in.registry);
  const fs::path projects_dir = resolve_projects_dir(registry.projects_dir, *in.known);
  SettingsStore settings = load_settings_file(data_dir);
  const auto startup_file = choose_document_argument(in.args, std::nullopt);

  PathPolicy policy = make_path_policy(projects_dir);
  // The startup document may lie outside the projects folder, so it needs its own permission.
  if (startup_file) allow_path(policy, *startup_file);

  // Built here because the settings are moved into the state further down and could not be read
  // from this variable afterwards.
  const std::string script =
      bootstrap_script({registry.language, startup_file, settings.values, tracing});

  // The error code form does not throw on a file system error, and the code is not looked at, so a
  // folder that cannot be made does not stop the start.
  std::error_code ec;
  fs::create_directories(data_dir / "logs", ec);
  auto logger = std::make_shared<FileLogger>(data_dir / "logs");
  logger->log("INFO", fmt::format("{} {} shell starting", kProductName, kShellName));
  install_log_sink(logger);

  PluginSystem plugins = build_plugin_system(data_dir, in.args, in.env);

  auto state =
      std::make_unique<AppState>(std::move(settings), std::move(policy), std::move(plugins));
  state->data_dir = data_dir;
  state->fonts_dir = data_dir / "fonts";
  state->draft_recovery_path = data_dir / "draft_recovery.json";
  state->startup_file = startup_file;
  state->install_language = registry.language;
  state->startup_trace = in.startup_trace;
  state->logger = std::move(logger);
  shell.state = std::move(state);
  trace_mark(out, tracing, "session-ready");

  MainWindowConfig window;
  window.web_data_dir = data_dir / "EBWebView";
  fs::create_directories(window.web_data_dir, ec);
  window.init_script = script;
  trace_mark(out, tracing, "before-win-build");
  // On failure the builder's status is returned as it is, with the state already installed and the
  // last mark not written.
  if (auto built = build_window(window); !built) return built;
  trace_mark(out, tracing, "main-window-created");
  return {};
}

}  // namespace vmr::app
