#include "gtk_app.hpp"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtk_services.hpp"
#include "linux_platform.hpp"
#include "main_window.hpp"
#include "vmr/app/app_context.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/launch_rules.hpp"
#include "vmr/app/second_instance.hpp"
#include "vmr/app/setup.hpp"

namespace vmr::app {

namespace {

constexpr std::size_t kContextThreadStack = 8388608;
// How long a second start waits for the running instance to take its arguments.
constexpr unsigned kHandoffSeconds = 10;

// Ends the process with status 0 once the hand-over time, counted from its
// construction, has run out, unless cancelled first. It is counted from here
// and not from the process's start: a process that execs this program (a
// shell script that built it first, say) may be minutes old already.
class HandoffDeadline {
 public:
  HandoffDeadline() : state_(std::make_shared<State>()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kHandoffSeconds);
    std::thread([state = state_, until] {
      std::unique_lock lock(state->mutex);
      if (state->changed.wait_until(lock, until, [&state] { return state->cancelled; })) return;
      std::fputs("velmora: the running instance did not take the arguments in time\n", stderr);
      std::fflush(stderr);
      std::_Exit(0);
    }).detach();
  }
  void cancel() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
  };
  std::shared_ptr<State> state_;
};

struct Program {
  std::vector<std::string> args;
  TraceValue trace;
  bool automation = false;
  Shell shell;
  GlibMainThreadPoster poster;
  std::unique_ptr<GtkMessageDialogService> dialogs;
  std::unique_ptr<GtkFileDialogService> file_dialogs;
  GioOpener opener;
  ProcStatusMemory memory;
  XdgKnownFolders known;
  KeyFileRegistryRoot user_registry{user_registry_file()};
  KeyFileRegistryRoot machine_registry{kMachineRegistryFile};
  const CommandHandlers* handlers = nullptr;
  AppContext context{};
  GtkApplication* application = nullptr;
  std::unique_ptr<MainWindow> main_window;
  std::unique_ptr<HandoffDeadline> handoff;
};

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "velmora: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

struct ContextJob {
  const AssetTable* assets;
  AppContext context{};
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = generated_app_context(*job->assets);
  } catch (...) {
    std::fputs("velmora: the generated application context panicked during its creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return nullptr;
}

// The generated context is built on a thread of its own with a large stack.
AppContext create_context_on_large_stack(const AssetTable& assets) {
  ContextJob job{&assets};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_setname_np(thread, "vmr-app-context");
  pthread_join(thread, nullptr);
  return job.context;
}

void on_startup(GApplication*, gpointer data) {
  auto* p = static_cast<Program*>(data);
  // Only the first instance starts up: no hand-over to wait for.
  if (p->handoff) p->handoff->cancel();
  // Context: built here, where only the first instance comes, so that a
  // second start spends its hand-over time on nothing else.
  p->context = create_context_on_large_stack(embedded_asset_table());
  SetupInputs inputs;
  inputs.startup_trace = p->trace;
  inputs.args = p->args;
  inputs.env = process_environment();
  inputs.registry = {&p->user_registry, &p->machine_registry};
  inputs.known = &p->known;
  const auto done =
      setup_app(p->shell, std::move(inputs), [p](const MainWindowConfig& config) -> Status {
        MainWindowOptions options{p->application, p->context.assets, p->handlers, p->automation};
        p->main_window = std::make_unique<MainWindow>(p->shell, config, options);
        return {};
      });
  if (!done) fatal("Failed to setup app: " + done.error());
  // The application lives as long as its window.
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* p = static_cast<Program*>(data);
  if (!g_application_command_line_get_is_remote(command_line)) return 0;
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(command_line);
  on_second_instance(p->shell, args, cwd ? cwd : "");
  return 0;
}

}  // namespace

int run_app(int argc, char** argv) {
  static Program program;
  Program* p = &program;
  // A second start ends within the hand-over time, however long the running
  // instance takes to answer the bus (GLib asks it for its actions while
  // registering); the first instance cancels this when it starts up.
  p->handoff = std::make_unique<HandoffDeadline>();
  p->args.assign(argv, argv + argc);
  p->automation = has_flag(p->args, "--automation");

  // Tracing switch.
  p->trace = usable_env_value(process_environment(), "VMR_STARTUP_TRACE");

  // The application and its single-instance guard on the session bus; a
  // remote command line reaches on_second_instance.
  p->application =
      gtk_application_new(std::string(kApplicationId).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(p->application, "command-line", G_CALLBACK(on_command_line), p);
  // Native dialogs and the opener.
  p->shell.main_thread = &p->poster;
  // Dialogs belong to the main window while it exists.
  const DialogOwner owner = [p]() -> GtkWindow* {
    return p->shell.main_window && p->main_window ? p->main_window->window() : nullptr;
  };
  p->dialogs = std::make_unique<GtkMessageDialogService>(p->poster, owner);
  p->shell.dialog = p->dialogs.get();
  p->file_dialogs = std::make_unique<GtkFileDialogService>(p->poster, owner);
  p->shell.file_dialogs = p->file_dialogs.get();
  p->shell.opener = &p->opener;
  p->shell.memory = &p->memory;
  // The schemes are registered on the web context when setup builds the
  // window; setup, page-load and window-event hooks follow with it.
  g_signal_connect(p->application, "startup", G_CALLBACK(on_startup), p);
  // The command handler.
  p->handlers = &program_command_handlers();
  p->shell.quit = [p](int) {
    p->poster.post([p] { g_application_quit(G_APPLICATION(p->application)); });
  };

  // Build: register with the session bus (without one GLib runs unguarded);
  // the first instance starts up inside it.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(p->application), nullptr, &error)) {
    const std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    fatal("error while running the application: " + text);
  }
  if (g_application_get_is_remote(G_APPLICATION(p->application))) {
    // A second start: the primary gets the arguments.
    g_application_run(G_APPLICATION(p->application), argc, argv);
    std::_Exit(0);
  }
  p->handoff->cancel();

  // Run.
  const int status = g_application_run(G_APPLICATION(p->application), argc, argv);
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace vmr::app
