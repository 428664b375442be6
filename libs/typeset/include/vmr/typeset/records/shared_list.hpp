#pragma once
// A list whose copies share one buffer until one of them is changed. Laid-out
// lines keep their visual runs, fonts and colours in it, so that the paragraph
// cache, the lines handed out on a hit and the pages made from them all read
// one buffer: copying a line copies its small fields, its text and references,
// and only a step that changes a list takes a buffer of its own.
//
// Reads (the const members) never copy. Every non-const access that could
// write an element takes the buffer over first, copying it when another list
// still shares it; element pointers and iterators therefore stay valid only
// until the next non-const access or copy, as with a vector's reallocation.
// Distinct lists sharing a buffer may be read and copied from several threads
// at once; one list is not changed from two threads at once, like a vector.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vmr::typeset {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  SharedList() = default;
  // Takes the vector's elements over (implicit, so a vector can be assigned).
  SharedList(std::vector<T> items) { adopt(std::move(items)); }  // NOLINT
  SharedList(std::initializer_list<T> items) { adopt(std::vector<T>(items)); }
  template <std::input_iterator It>
  SharedList(It first, It last) {
    adopt(std::vector<T>(first, last));
  }

  size_type size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T* data() const { return items_ ? items_->data() : nullptr; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const T& operator[](size_type i) const { return (*items_)[i]; }
  const T& front() const { return items_->front(); }
  const T& back() const { return items_->back(); }
  std::span<const T> view() const { return {data(), size()}; }
  operator std::span<const T>() const { return view(); }  // NOLINT

  // Whether both lists read the same buffer (for tests of the sharing).
  bool shares_buffer_with(const SharedList& other) const {
    return items_ != nullptr && items_ == other.items_;
  }

  T* data() { return empty() ? nullptr : own().data(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  T& operator[](size_type i) { return own()[i]; }
  T& front() { return own().front(); }
  T& back() { return own().back(); }

  void reserve(size_type n) { own().reserve(n); }
  void clear() { items_.reset(); }
  void push_back(const T& item) { own().push_back(item); }
  void push_back(T&& item) { own().push_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    return own().emplace_back(std::forward<Args>(args)...);
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    if (a.items_ == b.items_) return true;
    if (a.size() != b.size()) return false;
    for (size_type i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  void adopt(std::vector<T>&& items) {
    if (items.empty()) return;
    items_ = std::make_shared<std::vector<T>>(std::move(items));
  }

  // The buffer, this list's alone: made when there is none, copied when it
  // is shared. A count of 1 cannot be stale: another owner would need this
  // very list to copy from.
  std::vector<T>& own() {
    if (!items_) {
      items_ = std::make_shared<std::vector<T>>();
    } else if (items_.use_count() > 1) {
      items_ = std::make_shared<std::vector<T>>(*items_);
    }
    return *items_;
  }

  std::shared_ptr<std::vector<T>> items_;
};

}  // namespace vmr::typeset
