#pragma once
// Arrays: lists (elements kept in order), sets (a member met again held
// once) and tuples (exactly N elements), and the two array steps that the
// record reader shares with them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vmr/json/read_error.hpp"
#include "vmr/json/token.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

// Reads the elements of an array, handing each to `each(element_source)`;
// closes it, and places an error without position.
template <class S, class Each>
ReadStatus read_elements(S& src, std::string_view expecting, Each&& each) {
  auto t = src.token();
  if (!t) return read_failure(t.error());
  if (t->kind != TokenKind::kArray) return read_failure(src.invalid_type(*t, expecting));
  if (auto st = src.begin(); !st) return st;
  ReadStatus status;
  for (;;) {
    auto more = src.next_element();
    if (!more) {
      status = read_failure(more.error());
      break;
    }
    if (!*more) break;
    auto element = src.element();
    if (status = each(element); !status) break;
  }
  src.end_array();
  if (!status) src.place(status.error());
  return status;
}

// Closes an array of a fixed number of elements (a tuple, a record in array
// form): after a success a surplus element is an error; after a failure the
// closing bracket is consumed if next and the error placed.
template <class S>
ReadStatus close_fixed_array(S& src, ReadStatus status) {
  if (status) {
    status = src.end_fixed_array();
  } else {
    src.end_array();
  }
  if (!status) src.place(status.error());
  return status;
}

// Writes the elements of a range in order; a fault gets the element's index.
template <class R, class Range>
WriteStatus write_elements(Writer& w, const Range& elements) {
  w.begin_array();
  std::size_t i = 0;
  for (const auto& e : elements) {
    if (auto s = R::write(w, e); !s) return in_element(std::move(s), i);
    ++i;
  }
  w.end_array();
  return {};
}

template <class Container, class R>
struct Collection {
  using Value = Container;
  template <class S>
  static ReadResult<Value> read(S& src) {
    // Decided on the types, outside the lambda: clang does not see a
    // captured container's members in a requires-expression there.
    constexpr bool kAppends = requires(Container& c, typename Container::value_type&& e) {
      c.push_back(std::move(e));
    };
    Value out;
    auto st = read_elements(src, "a sequence", [&out](auto& element) -> ReadStatus {
      auto v = R::read(element);
      if (!v) return read_failure(v.error());
      if constexpr (kAppends) {
        out.push_back(std::move(*v));
      } else {
        out.insert(std::move(*v));
      }
      return {};
    });
    if (!st) return read_failure(st.error());
    return out;
  }
  static WriteStatus write(Writer& w, const Value& v) {
    if constexpr (requires(Value & c, const typename Value::value_type& e) { c.push_back(e); }) {
      return write_elements<R>(w, v);
    } else if constexpr (requires { typename Value::key_compare; }) {
      // An ordered set: its members in its order; a fault names no index.
      w.begin_array();
      for (const auto& e : v)
        if (auto s = R::write(w, e); !s) return s;
      w.end_array();
      return {};
    } else {
      // A hash set has no order of its own; sorted, the same set gives the same bytes.
      std::vector<const typename Value::value_type*> members;
      members.reserve(v.size());
      for (const auto& e : v) members.push_back(&e);
      std::sort(members.begin(), members.end(),
                [](const auto* a, const auto* b) { return *a < *b; });
      w.begin_array();
      for (const auto* e : members)
        if (auto s = R::write(w, *e); !s) return s;
      w.end_array();
      return {};
    }
  }
};

template <class R>
using List = Collection<std::vector<typename R::Value>, R>;
template <class SetType, class R>
using Set = Collection<SetType, R>;

template <class R, std::size_t N>
struct Tuple {
  using Value = std::array<typename R::Value, N>;
  static std::string expecting() { return fmt::format("a tuple of size {}", N); }
  template <class S>
  static ReadResult<Value> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kArray) return read_failure(src.invalid_type(*t, expecting()));
    if (auto st = src.begin(); !st) return read_failure(st.error());
    Value out{};
    ReadStatus status;
    for (std::size_t i = 0; i < N && status; ++i) {
      auto more = src.next_element();
      if (!more) {
        status = read_failure(more.error());
      } else if (!*more) {
        status = read_failure(fmt::format("invalid length {}, expected {}", i, expecting()));
      } else {
        auto element = src.element();
        auto v = R::read(element);
        if (v)
          out[i] = std::move(*v);
        else
          status = read_failure(v.error());
      }
    }
    if (auto st = close_fixed_array(src, std::move(status)); !st) return read_failure(st.error());
    return out;
  }
  static WriteStatus write(Writer& w, const Value& v) { return write_elements<R>(w, v); }
};

}  // namespace vmr::json
