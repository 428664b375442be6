#pragma once
// The small interfaces through which the shell's logic reaches the desktop.
// app/platform/ holds their GTK, WebKitGTK, GIO and Linux forms; the headless
// forms (headless_platform.hpp) only record, for tests and the probe.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::app {

using Status = std::expected<void, std::string>;

// The main window's operations. Each reports the shell's error text.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual bool is_maximized() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  virtual Status focus() = 0;
  // The ordinary close request, which meets the close guard.
  virtual Status close() = 0;
};

// A warning with a yes and a no button, each with the word the text asks the
// user to choose, in the text's language whatever the system's.
struct YesNoQuestion {
  std::string_view title, text, yes, no;
};

// Asks a question over the main window. Called from a thread other than the
// main thread; blocks until the answer. None when the question could not be
// asked.
class MessageDialog {
 public:
  virtual ~MessageDialog() = default;
  virtual std::optional<bool> ask_yes_no(const YesNoQuestion& question) = 0;
};

// One file-type filter of a file dialog: its name as shown and the
// extensions it lets through.
struct FileDialogFilter {
  std::string name;
  std::vector<std::string> extensions;
  friend bool operator==(const FileDialogFilter&, const FileDialogFilter&) = default;
};

// What a file dialog is asked to show: where it starts, the proposed file
// name (save dialogs only; none proposes nothing) and the file-type filters
// in their order.
struct FileDialogRequest {
  enum class Kind : std::uint8_t { kSave, kOpen };
  Kind kind = Kind::kOpen;
  std::filesystem::path folder;
  std::optional<std::string> name;
  std::vector<FileDialogFilter> filters;
};

// The one file chosen: a local path, or the URL that the dialog gave instead.
struct ChosenFile {
  std::filesystem::path path;
  std::string url;  // empty: `path` holds the choice
  friend bool operator==(const ChosenFile&, const ChosenFile&) = default;
};

// The desktop's file dialogs. Called from a thread other than the main
// thread; blocks until the dialog closes. None when the user cancelled.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual std::optional<ChosenFile> choose(const FileDialogRequest& request) = 0;
};

// Opens an address or a folder with the desktop's default handler.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual Status open_url(std::string_view url) = 0;
  virtual Status open_folder(const std::filesystem::path& folder) = 0;
};

// Sends an event to the page of the main window; the payload is JSON text.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;
};

// Runs a closure on the main thread, from any thread.
class MainThreadPoster {
 public:
  virtual ~MainThreadPoster() = default;
  virtual void post(std::function<void()> job) = 0;
};

// One root of the registry values ("Language", "ProjectsDir"): none when the
// root or the value cannot be read.
class RegistryRoot {
 public:
  virtual ~RegistryRoot() = default;
  virtual std::optional<std::string> read_text(std::string_view value_name) = 0;
};

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // The shell's own data folder for the program (rule 3 of the data folder).
  virtual std::optional<std::filesystem::path> app_data_dir() = 0;
  virtual std::optional<std::filesystem::path> documents_dir() = 0;
  virtual std::filesystem::path temp_dir() = 0;
};

class ProcessMemory {
 public:
  virtual ~ProcessMemory() = default;
  // The resident set of the process in bytes.
  virtual std::optional<std::uint64_t> resident_bytes() = 0;
};

// The process environment, looked up by name.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

}  // namespace vmr::app
