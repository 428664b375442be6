#pragma once
// The error pattern shared by every library: a library declares an enumeration
// of its error kinds and a function `error_text(Kind)` in its own namespace
// giving each kind's fixed display text; `Error<Kind>` pairs a kind with its
// detail and displays as the fixed text followed by the detail.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vmr {

template <class Kind>
struct Error {
  Kind kind{};
  std::string detail;

  // Found by argument-dependent lookup in the kind's namespace.
  std::string display() const {
    std::string out(error_text(kind));
    out += detail;
    return out;
  }

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T, class Kind>
using Result = std::expected<T, Error<Kind>>;

// `return fail(Kind::X, "detail");` inside a function returning Result<T, Kind>.
template <class Kind>
std::unexpected<Error<Kind>> fail(Kind kind, std::string detail = {}) {
  return std::unexpected(Error<Kind>{kind, std::move(detail)});
}

}  // namespace vmr
