#pragma once
// The one record that setup builds and every hook and command fetches: the
// folders, the start-up file and trace value, and the shared objects, each
// behind its own poisonable lock.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "vmr/app/answer_revisions.hpp"
#include "vmr/app/file_logger.hpp"
#include "vmr/app/path_policy.hpp"
#include "vmr/app/plugin_system.hpp"
#include "vmr/app/settings_store.hpp"
#include "vmr/app/startup_trace.hpp"
#include "vmr/base/guarded.hpp"
#include "vmr/engine/workspace_session.hpp"

namespace vmr::app {

// The open document, its pages and the typesetting engine with its cache.
using WorkspaceSession = engine::WorkspaceSession;

// The session behind its lock, shared with every job that uses it.
using SessionHandle = std::shared_ptr<Guarded<WorkspaceSession>>;

struct AppState {
  AppState(SettingsStore settings_store, PathPolicy policy, PluginSystem plugins)
      : settings("Settings", std::move(settings_store)),
        path_policy("PathPolicy", std::move(policy)),
        plugin_system("PluginSystem", std::move(plugins)) {}

  std::filesystem::path data_dir;
  std::filesystem::path fonts_dir;
  std::filesystem::path draft_recovery_path;
  std::optional<std::string> startup_file;
  // The registry's interface language ("he" or "en"), as the bootstrap gave it.
  std::optional<std::string> install_language;
  TraceValue startup_trace;
  SessionHandle session = std::make_shared<Guarded<WorkspaceSession>>(
      "WorkspaceSession", engine::new_workspace_session());
  // What the session's typeset answers with a revision number wrote.
  std::shared_ptr<Guarded<AnswerRevisions>> typeset_revisions =
      std::make_shared<Guarded<AnswerRevisions>>("TypesetRevisions");
  std::shared_ptr<FileLogger> logger;
  Guarded<SettingsStore> settings;
  Guarded<PathPolicy> path_policy;
  Guarded<PluginSystem> plugin_system;
  std::atomic<bool> dirty{false};

  bool tracing() const { return startup_trace.has_value(); }
};

}  // namespace vmr::app
