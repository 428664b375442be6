#pragma once
// The error of every JSON reader: a message and, for errors met in a text, the
// line and column where the read stopped. Line 0 means "no position yet": the
// enclosing array or object reader places it after its closing step, and
// errors read from a value tree keep none.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace vmr::json {

struct JsonReadError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  bool has_position() const { return line != 0; }
  // "missing field `id` at line 14 column 1", or the message alone.
  std::string display() const;

  friend bool operator==(const JsonReadError&, const JsonReadError&) = default;
};

template <class T>
using ReadResult = std::expected<T, JsonReadError>;
using ReadStatus = std::expected<void, JsonReadError>;

inline std::unexpected<JsonReadError> read_failure(std::string message) {
  return std::unexpected(JsonReadError{std::move(message), 0, 0});
}
inline std::unexpected<JsonReadError> read_failure(JsonReadError error) { return std::unexpected(std::move(error)); }

}  // namespace vmr::json
