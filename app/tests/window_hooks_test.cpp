/*
 * Tests what the shell does around its main window: the first finished page load, a close request
 * with unsaved changes, a second start of the program, and waiting for an answer from the main
 * thread. The shell tests drive a TestShell and compare the operations its window recorded, in
 * order, along with trace, events and state. Where another thread does the work, eventually()
 * polls for its effect. The last test replaces the main thread with a queue that the test runs by
 * hand.
 */
#include "vmr/app/window_hooks.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/app/main_thread_wait.hpp"
#include "vmr/app/second_instance.hpp"

namespace vmr::app {
namespace {

// A constant reading lets the test expect the exact trace line "host-rss 123456".
class FixedMemory final : public ProcessMemory {
 public:
  std::optional<std::uint64_t> resident_bytes() override { return 123456; }
};

// Polls up to 500 times, 10 ms apart, so a condition that never holds fails after about five
// seconds instead of hanging the run.
template <class F>
bool eventually(F condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PageLoadHook, FirstFinishedLoadShowsTheWindowOnce) {
  testing::TestShell t({"velmora"}, std::string("1"));
  FixedMemory memory;
  t.shell.memory = &memory;
  // The fixture may have traced already; only text after this offset belongs to the page loads.
  const std::size_t setup_len = t.trace.text().size();
  on_main_page_load(t.shell);
  on_main_page_load(t.shell);
  EXPECT_EQ(t.window.operations(), (std::vector<std::string>{"maximize", "show", "focus"}));
  const std::string lines = t.trace.text().substr(setup_len);
  EXPECT_TRUE(lines.starts_with("[VMR-TRACE] main-ready-to-show ")) << lines;
  EXPECT_NE(lines.find("\n[VMR-TRACE] main-shown "), std::string::npos);
  EXPECT_TRUE(lines.ends_with("\n[VMR-MEM] host-rss 123456\n")) << lines;
  // Three lines in all prove that the second load traced nothing more.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

TEST(CloseGuard, CleanClosesDirtyAsks) {
  testing::TestShell t;
  EXPECT_FALSE(on_main_close_request(t.shell));
  t.state().dirty.store(true);

  ScriptedDialog no(false);
  t.shell.dialog = &no;
  EXPECT_TRUE(on_main_close_request(t.shell));
  ASSERT_TRUE(eventually([&] { return !no.asked_text.empty(); }));
  // The checks below are for things that must not happen, which polling cannot wait for, so the
  // question's thread gets some time to act on the No.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(t.state().dirty.load());
  EXPECT_TRUE(t.window.operations().empty());
  EXPECT_EQ(no.asked_title, "Velmora");
  EXPECT_EQ(no.asked_yes, "כן");
  EXPECT_EQ(no.asked_no, "לא");
  // Sizes and positions here count UTF-8 bytes, not Hebrew letters.
  EXPECT_EQ(no.asked_text.size(), 169u);
  EXPECT_EQ(no.asked_text.find('\n'), std::string("במסמך קיימים שינויים שלא נשמרו.").size());

  // The question runs on its own thread and reads the dialog there, so the
  // answering dialog is set before the request.
  t.shell.dialog = &t.dialog;  // answers Yes
  EXPECT_TRUE(on_main_close_request(t.shell));
  ASSERT_TRUE(eventually([&] { return !t.window.operations().empty(); }));
  EXPECT_FALSE(t.state().dirty.load());
  EXPECT_EQ(t.window.operations(), std::vector<std::string>{"close"});
  // The Yes cleared the dirty flag, so another request returns false and asks nothing.
  EXPECT_FALSE(on_main_close_request(t.shell));
}

TEST(SecondStart, HandsOverTheResolvedPathAndBringsTheWindowForward) {
  testing::TestShell t({"velmora", "first.vmr"});
  testing::TempDir other;
  // The program name and the option are passed over, and the first document wins: one event is
  // expected, and "second.vmr" is ignored.
  const std::vector<std::string> args{"/usr/bin/velmora", "-x", "rel/book.vmr", "second.vmr"};
  on_second_instance(t.shell, args, other.path);
  const std::string expected = (other.path / "rel/book.vmr").string();
  ASSERT_EQ(t.events.events.size(), 1u);
  EXPECT_EQ(t.events.events[0],
            std::make_pair(std::string("vmr:open-file"), "\"" + expected + "\""));
  EXPECT_EQ(t.window.operations(), (std::vector<std::string>{"unminimize", "show", "focus"}));
  auto policy = t.state().path_policy.lock();
  EXPECT_TRUE(check_path(**policy, expected).has_value());
  // The running program keeps the file it was itself started with.
  EXPECT_EQ(t.state().startup_file, "first.vmr");
}

TEST(SecondStart, NoDocumentStillBringsTheWindowForward) {
  testing::TestShell t;
  t.state().path_policy.poison();
  on_second_instance(t.shell, std::vector<std::string>{"velmora"}, "/");
  EXPECT_TRUE(t.events.events.empty());
  on_second_instance(t.shell, std::vector<std::string>{"velmora", "/a/b.vmr"}, "/");
  EXPECT_EQ(t.events.events.size(), 1u);  // a poisoned policy skips only the allowance
  // Two starts with three operations each, the one without a document included.
  EXPECT_EQ(t.window.operations().size(), 6u);
}

}  // namespace
}  // namespace vmr::app

namespace vmr::app {
namespace {

// Queues jobs for a "main thread" run by the test.
class QueuePoster final : public MainThreadPoster {
 public:
  void post(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  // The job is moved out and run after the lock is released, so a job that posts another does not
  // deadlock on the mutex.
  bool run_one() {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return false;
      job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
    }
    job();
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
};

TEST(PostAndWait, AnswerComesFromALaterHandlerOrNotAtAll) {
  QueuePoster main;
  std::function<void(int)> later;
  // The waiting side needs its own thread, because this one plays the main thread and must stay
  // free to run the job.
  std::future<std::optional<int>> asked = std::async(std::launch::async, [&] {
    return post_and_wait<int>(main,
                              [&](std::function<void(int)> fulfil) { later = std::move(fulfil); });
  });
  ASSERT_TRUE(eventually([&] { return main.run_one(); }));
  later(7);
  later(8);  // a second answer is dropped
  EXPECT_EQ(asked.get(), 7);

  std::future<std::optional<int>> dropped = std::async(std::launch::async, [&] {
    // The callback is destroyed without being called, and the wait must then end with no value
    // rather than block for good.
    return post_and_wait<int>(main, [](std::function<void(int)>) {});
  });
  ASSERT_TRUE(eventually([&] { return main.run_one(); }));
  EXPECT_EQ(dropped.get(), std::nullopt);
}

}  // namespace
}  // namespace vmr::app
