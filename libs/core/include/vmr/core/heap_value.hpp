#pragma once
// A heap-held value with value semantics: copies are deep, comparison is by
// value. Lets a record hold a record of its own type (a numbering scheme's base).
#include <memory>
#include <utility>

namespace vmr::core {

template <class T>
class HeapValue {
 public:
  HeapValue() = default;  // empty
  explicit HeapValue(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  HeapValue(const HeapValue& other)
      : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  HeapValue(HeapValue&&) noexcept = default;
  HeapValue& operator=(const HeapValue& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  HeapValue& operator=(HeapValue&&) noexcept = default;
  ~HeapValue() = default;

  explicit operator bool() const { return ptr_ != nullptr; }
  T* get() const { return ptr_.get(); }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_.get(); }

  friend bool operator==(const HeapValue& a, const HeapValue& b) {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace vmr::core
