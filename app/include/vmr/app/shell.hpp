#pragma once
// What the shell keeps for the program's hooks and commands: the registered
// AppState, the main window's operations and the desktop services, the task
// runtime (made at the first task) and the way to end the application.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "vmr/app/app_state.hpp"
#include "vmr/app/platform.hpp"
#include "vmr/app/startup_trace.hpp"
#include "vmr/app/task_runtime.hpp"

namespace vmr::app {

struct Shell {
  std::unique_ptr<AppState> state;   // registered by setup
  WindowOps* main_window = nullptr;  // the window labelled "main", once it exists
  MessageDialog* dialog = nullptr;
  FileDialogs* file_dialogs = nullptr;
  Opener* opener = nullptr;
  EventSink* events = nullptr;
  MainThreadPoster* main_thread = nullptr;
  ProcessMemory* memory = nullptr;
  TraceOutput* trace_out = &standard_output_trace();
  // Ends the event loop with the exit code; callable from any thread.
  std::function<void(int)> quit;
  // The page-load hook's one-shot flag.
  std::atomic<bool> main_page_loaded{false};

  TaskRuntime& runtime() {
    std::call_once(runtime_once_, [this] { runtime_ = std::make_unique<TaskRuntime>(); });
    return *runtime_;
  }

 private:
  std::once_flag runtime_once_;
  std::unique_ptr<TaskRuntime> runtime_;
};

}  // namespace vmr::app
