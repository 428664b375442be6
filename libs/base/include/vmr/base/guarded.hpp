#pragma once
// A value behind one mutex that a failed holder poisons for good. A holder
// that leaves its scope by an exception marks the value poisoned; every later
// lock() then fails with the value's name followed by " lock poisoned", while
// everything else keeps working.
#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace vmr {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_(other.exceptions_) {}
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_.store(true);
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Lock(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  template <class... A>
  explicit Guarded(std::string_view name, A&&... args)
      : name_(name), value_(std::forward<A>(args)...) {}

  // The lock, or "<name> lock poisoned" (the mutex is released again at once).
  std::expected<Lock, std::string> lock() {
    Lock held(*this);
    if (poisoned_.load()) {
      held.owner_ = nullptr;
      return std::unexpected(poison_text());
    }
    return held;
  }

  std::string poison_text() const { return name_ + " lock poisoned"; }
  bool poisoned() const { return poisoned_.load(); }
  // For tests and for a holder that fails without an exception.
  void poison() { poisoned_.store(true); }

 private:
  std::string name_;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace vmr
