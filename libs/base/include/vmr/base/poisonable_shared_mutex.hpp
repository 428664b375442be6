#pragma once
// A read-write lock that remembers a writer that failed while holding it: a
// write guard left by an exception marks the lock poisoned. The flag is only
// reported; callers that can live with a half-written state (the paragraph
// layout cache, whose entries are whole or absent) use the lock all the same.
#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>

namespace vmr {

class PoisonableSharedMutex {
 public:
  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

  class ReadGuard {
   public:
    explicit ReadGuard(PoisonableSharedMutex& m) : lock_(m.mutex_) {}

   private:
    std::shared_lock<std::shared_mutex> lock_;
  };

  class WriteGuard {
   public:
    explicit WriteGuard(PoisonableSharedMutex& m)
        : owner_(m), lock_(m.mutex_), exceptions_(std::uncaught_exceptions()) {}
    ~WriteGuard() {
      if (std::uncaught_exceptions() > exceptions_)
        owner_.poisoned_.store(true, std::memory_order_release);
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

   private:
    PoisonableSharedMutex& owner_;
    std::unique_lock<std::shared_mutex> lock_;
    int exceptions_;
  };

 private:
  std::shared_mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace vmr
