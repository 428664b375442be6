#pragma once
// A value that may be none: null gives none, anything else is read by R.
// None is written as null; a number that is not finite too, where R says so.
#include <optional>
#include <utility>

#include "vmr/json/read_error.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

template <class R>
struct Optional {
  using Value = std::optional<typename R::Value>;
  template <class S>
  static ReadResult<Value> read(S& src) {
    auto is_null = src.null();
    if (!is_null) return read_failure(is_null.error());
    if (*is_null) return Value{};
    auto v = R::read(src);
    if (!v) return read_failure(v.error());
    return Value{std::move(*v)};
  }
  static WriteStatus write(Writer& w, const Value& v) {
    if (!v) {
      w.null_value();
      return {};
    }
    if constexpr (requires { R::write_in_optional(w, *v); }) {
      R::write_in_optional(w, *v);
      return {};
    } else {
      return R::write(w, *v);
    }
  }
};

}  // namespace vmr::json
