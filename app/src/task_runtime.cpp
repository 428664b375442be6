/*
 * Runs jobs on a limited pool of threads that are started on demand. A job is queued with a
 * callback, a worker takes it in order of arrival, and the callback hears of success, of an
 * exception turned into text, or of cancellation at shutdown. One mutex guards the queue, the
 * thread list and the counters, and it is released while jobs and callbacks run.
 */
#include "vmr/app/task_runtime.hpp"

#include <fmt/format.h>

namespace vmr::app {

namespace {

// Quotes and control characters escaped, as a debug string shows them.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += ch;
    }
  }
  return out;
}

}  // namespace

std::string panic_text(std::uint64_t job, const std::exception_ptr& error) {
  try {
    // Rethrowing is the way to reach the exception's type. A null pointer falls through to the
    // text without a message.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("task {} panicked with message \"{}\"", job, escaped(e.what()));
  } catch (const std::string& s) {
    return fmt::format("task {} panicked with message \"{}\"", job, escaped(s));
  } catch (const char* s) {
    return fmt::format("task {} panicked with message \"{}\"", job, escaped(s));
  } catch (...) {
  }
  return fmt::format("task {} panicked", job);
}

std::string cancelled_text(std::uint64_t job) {
  return fmt::format("task {} was cancelled", job);
}

TaskRuntime::TaskRuntime(std::size_t max_threads)
    : max_threads_(max_threads == 0 ? 1 : max_threads) {}

// Jobs already running are waited for, while queued ones never start and are reported as cancelled
// after the join, on the destroying thread. That thread must not be one of the workers, which
// cannot join itself.
TaskRuntime::~TaskRuntime() {
  std::deque<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  for (auto& e : dropped)
    if (e.done) e.done(std::unexpected(cancelled_text(e.id)));
}

std::uint64_t TaskRuntime::spawn(Job job, Done done) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    queue_.push_back(Entry{id, std::move(job), std::move(done)});
    // A worker that was notified but has not yet woken still counts as idle, so the idle count is
    // compared with the queue length. With one idle worker and two queued jobs, a second thread
    // starts.
    if (idle_ < queue_.size() && threads_.size() < max_threads_)
      threads_.emplace_back([this] { worker(); });
  }
  wake_.notify_one();
  return id;
}

void TaskRuntime::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Leaving with work still queued loses nothing, since the destructor has taken those entries
    // out.
    if (stopping_) return;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked so that other workers can go on and a job or callback may itself call spawn.
    lock.unlock();
    std::expected<void, std::string> outcome;
    try {
      entry.job();
    } catch (...) {
      outcome = std::unexpected(panic_text(entry.id, std::current_exception()));
    }
    // The callback runs on the worker thread and outside the try block, so it must not throw: an
    // exception leaving a thread ends the process.
    if (entry.done) entry.done(std::move(outcome));
    lock.lock();
  }
}

}  // namespace vmr::app
