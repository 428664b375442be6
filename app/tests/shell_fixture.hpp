#pragma once
// A shell set up as the program sets it up, on the headless platform, in a
// fresh temporary data folder; calls go through the real dispatcher.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "vmr/app/dispatcher.hpp"
#include "vmr/app/headless_platform.hpp"
#include "vmr/app/setup.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string rather than a
    // literal.
    std::string tmpl = (fs::temp_directory_path() / "vmr-app-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken permissions away, which would stop the removal, so the owner gets them
    // back first.
    for (auto it = fs::recursive_directory_iterator(path, ec);
         it != fs::recursive_directory_iterator(); ++it)
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent folders and replaces earlier content.
inline void write_text(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class BufferTrace final : public TraceOutput {
 public:
  void write_line(std::string_view line) override {
    std::lock_guard lock(mutex_);
    // Lines are joined as they come; no newline is added here.
    text_ += line;
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

struct Answer {
  bool ok;
  std::string payload;
  friend bool operator==(const Answer&, const Answer&) = default;
};

// Lets a failed comparison in GoogleTest print the answer in readable form.
inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << (a.ok ? "resolved " : "rejected ") << a.payload;
}

// The shell holds pointers to the members here, and its quit function captures this, so the object
// must stay where it was built. The folder is declared first and is therefore removed last, after
// the shell is gone.
struct TestShell {
  TempDir dir;
  Shell shell;
  RecordingWindow window;
  RecordingOpener opener;
  RecordingEvents events;
  InlinePoster poster;
  ScriptedDialog dialog{true};
  ScriptedFileDialogs file_dialogs;
  BufferTrace trace;
  FixedKnownFolders known;
  FixedRegistryRoot user_registry, machine_registry;
  std::string bootstrap;
  std::vector<int> quits;

  explicit TestShell(std::vector<std::string> args = {"velmora"},
                     TraceValue trace_value = std::nullopt,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    known.temp = dir.path / "tmp";
    known.documents = dir.path / "Documents";
    fs::create_directories(known.temp);
    // Added behind the caller's entries: tests that pass their own VMR_USER_DATA_DIR count on the
    // earlier one being used.
    env.emplace_back("VMR_USER_DATA_DIR", (dir.path / "data").string());
    shell.trace_out = &trace;
    shell.opener = &opener;
    shell.events = &events;
    shell.main_thread = &poster;
    shell.dialog = &dialog;
    shell.file_dialogs = &file_dialogs;
    shell.quit = [this](int code) { quits.push_back(code); };
    SetupInputs in;
    in.startup_trace = std::move(trace_value);
    in.args = std::move(args);
    in.env = fixed_environment(std::move(env));
    in.registry = {&user_registry, &machine_registry};
    in.known = &known;
    const auto done =
        setup_app(shell, std::move(in), [this](const MainWindowConfig& config) -> Status {
          // Setup calls this to create the main window. The script is kept for tests to inspect,
          // and the recording window takes the place of one on screen.
          bootstrap = config.init_script;
          shell.main_window = &window;
          return {};
        });
    // A constructor cannot return the error, so a failed setup ends the test with an exception.
    if (!done) throw std::runtime_error(done.error());
  }

  AppState& state() { return *shell.state; }

  // The projects folder as the page learns it, created.
  fs::path projects() {
    const auto answer = invoke("vmr_get_projects_dir", "{}");
    const fs::path dir = nlohmann::json::parse(answer.payload).get<std::string>();
    fs::create_directories(dir);
    return dir;
  }

  Answer invoke(std::string name, std::string_view args_json) {
    return invoke(program_command_handlers(), std::move(name), args_json);
  }

  // The call goes the page's road: one message text, read as the bridge reads it.
  Answer invoke(const CommandHandlers& handlers, std::string name, std::string_view args_json) {
    // The name is escaped, but the arguments are pasted in as they are, so a test can send wrong
    // types or repeated keys. A message that cannot be read at all throws instead of giving an
    // Answer.
    std::string message = R"({"cmd":)";
    json::append_json_string(message, name);
    message.append(R"(,"args":)").append(args_json).append("}");
    auto read = command_call_from_message(message);
    if (!read) throw std::runtime_error("bad test JSON");
    return dispatch(handlers, std::move(*read));
  }

  // The call with its arguments as a tree, as other callers make it.
  Answer invoke_tree(std::string name, nlohmann::json args) {
    CommandCall call;
    call.name = std::move(name);
    call.args = std::move(args);
    return dispatch(program_command_handlers(), std::move(call));
  }

  Answer dispatch(const CommandHandlers& handlers, CommandCall call) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    // Capturing the promise by reference works because get() below waits for the reply before this
    // function returns. A command that never replies hangs the test, and a second reply makes
    // set_value throw.
    call.reply = Reply([&promise](bool ok, std::string p) { promise.set_value({ok, std::move(p)}); });
    // The call is moved into the dispatcher, so the reply and the name are copied first. They are
    // needed afterwards to reject a command that has no handler.
    const Reply reply = call.reply;
    const std::string called = call.name;
    if (!invoke_dispatcher(shell, handlers, std::move(call)))
      reply.reject(command_not_found_text(called));
    return future.get();
  }
};

inline Answer resolved(std::string payload) {
  return {true, std::move(payload)};
}
inline Answer rejected(std::string payload) {
  return {false, std::move(payload)};
}

}  // namespace vmr::app::testing
