/*
 * Checks how TaskRuntime reports the end of a job and when it runs one. A job goes in through
 * spawn, and its optional callback receives either success or a text that names the task by the id
 * spawn returned. Promises and futures fix the order of events between the test and the jobs.
 */
#include "vmr/app/task_runtime.hpp"

#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

namespace vmr::app {
namespace {

TEST(TaskRuntime, OutcomesOfJobs) {
  TaskRuntime runtime;
  struct Case {
    TaskRuntime::Job job;
    std::string expected;  // empty: ran to its end
  } cases[] = {
      {[] {}, ""},
      {[] { throw std::runtime_error("boom \"x\"\n"); },
       "panicked with message \"boom \\\"x\\\"\\n\""},
      {[] { throw 42; }, "panicked"},
  };
  for (auto& c : cases) {
    std::promise<std::expected<void, std::string>> done;
    const auto id = runtime.spawn(
        c.job, [&](std::expected<void, std::string> r) { done.set_value(std::move(r)); });
    const auto outcome = done.get_future().get();
    if (c.expected.empty()) {
      EXPECT_TRUE(outcome.has_value());
    } else {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error(), "task " + std::to_string(id) + " " + c.expected);
    }
  }
}

TEST(TaskRuntime, BlockedJobsDoNotHoldBackOthers) {
  TaskRuntime runtime(8);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> second_ran;
  // This job keeps its worker until the test lets go, so the second can only finish on another
  // one.
  runtime.spawn([released] { released.wait(); });
  runtime.spawn([&] { second_ran.set_value(); });
  EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
}

TEST(TaskRuntime, QueuedJobsAreCancelledAtShutdown) {
  std::promise<void> started, release;
  auto released = release.get_future().share();
  std::string cancelled;
  std::thread releaser;
  {
    TaskRuntime runtime(1);
    runtime.spawn([&started, released] {
      started.set_value();
      released.wait();
    });
    runtime.spawn([] {},
                  [&](std::expected<void, std::string> r) {
                    if (!r) cancelled = r.error();
                  });
    // The only worker must be inside the first job before the runtime is destroyed, so that the
    // second job is certainly still in the queue.
    started.get_future().wait();
    // The release comes from another thread, because the runtime's destructor runs at the closing
    // brace while the first job still waits. The 50 ms let shutdown begin before the worker is
    // free to take the queued job.
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release.set_value();
    });
  }
  releaser.join();
  // Ids count from 1 in spawn order, so the queued job is task 2.
  EXPECT_EQ(cancelled, "task 2 was cancelled");
}

}  // namespace
}  // namespace vmr::app
