#pragma once
// The shell's small task runtime: a growable pool of worker threads that runs
// numbered jobs. A job that throws is a panic; its outcome is the join
// failure text "task N panicked with message \"...\"" (or "task N panicked"),
// and a job dropped at shutdown is "task N was cancelled". Results are handed
// to a completion callback, which the shell posts to the main thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmr::app {

// The runtime's text for a job that ended by `error` (nullptr: unknown kind).
std::string panic_text(std::uint64_t job, const std::exception_ptr& error);
std::string cancelled_text(std::uint64_t job);

class TaskRuntime {
 public:
  using Job = std::function<void()>;
  // Called on the worker with the join failure text when the job panicked or
  // was cancelled, nothing when it ran to its end.
  using Done = std::function<void(std::expected<void, std::string>)>;

  explicit TaskRuntime(std::size_t max_threads = 64);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues the job; a thread is added while every thread is busy and the
  // cap is not reached. Gives the job's number.
  std::uint64_t spawn(Job job, Done done = {});

 private:
  struct Entry {
    std::uint64_t id;
    Job job;
    Done done;
  };
  void worker();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  std::uint64_t next_id_ = 1;
  bool stopping_ = false;
};

}  // namespace vmr::app
