/*
 * Builds the path of a write failure from the inside out: while a failed status travels up, each
 * enclosing level puts its own step in front.
 */
#include "vmr/json/write_status.hpp"

#include <charconv>

namespace vmr::json {
namespace {

// Only reached on failure: kept out of line and out of the hot path.
[[gnu::noinline, gnu::cold]] WriteStatus prefixed(WriteStatus status, std::string_view open,
                                                  std::string_view name, std::string_view close) {
  // The error is taken without a check, so callers must pass a status that has failed.
  WriteFault fault = std::move(status).error();
  std::string path;
  path.reserve(open.size() + name.size() + close.size() + 1 + fault.path.size());
  path.append(open);
  path.append(name);
  path.append(close);
  // A dot goes before a name but not before a bracket: `a` before `[3].b` gives `a[3].b`, and
  // `[3]` before `b` gives `[3].b`.
  if (!fault.path.empty() && fault.path.front() != '[') path += '.';
  path.append(fault.path);
  fault.path = std::move(path);
  return std::unexpected(std::move(fault));
}

}  // namespace

WriteStatus in_member(WriteStatus status, std::string_view key) {
  return prefixed(std::move(status), {}, key, {});
}

WriteStatus in_element(WriteStatus status, std::size_t index) {
  // Twenty characters hold the largest 64-bit index, 18446744073709551615.
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  return prefixed(std::move(status), "[",
                  std::string_view(digits, static_cast<std::size_t>(end - digits)), "]");
}

WriteStatus in_entry(WriteStatus status, std::string_view key) {
  return prefixed(std::move(status), "[", key, "]");
}

}  // namespace vmr::json
