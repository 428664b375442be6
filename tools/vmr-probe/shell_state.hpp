#pragma once
// The probe's shell: AppState built exactly as setup builds it, on the
// headless platform (the window only records; the opener only prints).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux_platform.hpp"
#include "probe.hpp"
#include "vmr/app/headless_platform.hpp"
#include "vmr/app/setup.hpp"
#include "vmr/app/shell.hpp"

namespace vmr::probe {

// Opens nothing: writes each address it is handed to stderr as one line,
// "open ADDRESS", a folder as its file:// URI.
class PrintingOpener final : public app::Opener {
 public:
  app::Status open_url(std::string_view url) override;
  app::Status open_folder(const std::filesystem::path& folder) override;
};

struct ProbeShell {
  app::Shell shell;
  app::RecordingWindow window;
  PrintingOpener opener;
  app::RecordingEvents events;
  app::InlinePoster poster;
  app::ScriptedDialog dialog{std::nullopt};
  // Cancels every file dialog unless told an answer; writes each request to
  // stderr as one line.
  app::ScriptedFileDialogs file_dialogs{std::nullopt, [](std::string_view line) {
                                          std::fprintf(stderr, "%.*s\n",
                                                       static_cast<int>(line.size()), line.data());
                                          std::fflush(stderr);
                                        }};
  app::ProcStatusMemory memory;
  app::XdgKnownFolders known;
  std::unique_ptr<app::KeyFileRegistryRoot> user_registry, machine_registry;
  std::string bootstrap_script;
};

// Takes the leading "--arg ARG" and "--machine-registry FILE" options off
// `args` (in any order) and runs setup; nullopt on a usage error (printed).
std::unique_ptr<ProbeShell> build_probe_shell(Args& args);

}  // namespace vmr::probe
