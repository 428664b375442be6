/*
 * Builds the path of a write fault from the innermost value outwards and turns the finished fault
 * into a document error. Each enclosing writer hands a failed status to one of the in_ helpers,
 * which puts its own key or index before the path gathered so far. Map keys are turned to text
 * here too, once for the output and once for the fault path, and both forms must agree.
 */
#include "document_json_support.hpp"

#include <charconv>

namespace vmr::core {
namespace {

// Only reached on failure: kept out of line and out of the hot path.
[[gnu::noinline, gnu::cold]] WriteStatus prefixed(WriteStatus status, std::string_view open, std::string_view name,
                                                 std::string_view close) {
  // The status must hold an error here: calling error() on a successful one is undefined, so
  // callers test it first.
  WriteFault fault = std::move(status).error();
  std::string path;
  path.reserve(open.size() + name.size() + close.size() + 1 + fault.path.size());
  path.append(open);
  path.append(name);
  path.append(close);
  // A dot is needed only between two names: "image" before "width_pt" gives "image.width_pt",
  // while "flows" before "[1].id" gives "flows[1].id".
  if (!fault.path.empty() && fault.path.front() != '[') path += '.';
  path.append(fault.path);
  fault.path = std::move(path);
  return std::unexpected(std::move(fault));
}

}  // namespace

WriteStatus in_member(WriteStatus status, std::string_view key) { return prefixed(std::move(status), {}, key, {}); }

WriteStatus in_element(WriteStatus status, std::size_t index) {
  // Twenty characters hold the largest 64-bit index, 18446744073709551615, so to_chars has room
  // for any value.
  char digits[20];
  const char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  return prefixed(std::move(status), "[", std::string_view(digits, static_cast<std::size_t>(end - digits)), "]");
}

WriteStatus in_entry(WriteStatus status, std::string_view key) {
  return prefixed(std::move(status), "[", key, "]");
}

DocumentOpError serialization_error(const WriteFault& fault) {
  std::string detail = fault.path;
  detail += ' ';
  detail += fault.reason;
  return DocumentOpError{DocumentOpErrorKind::SerializationError, std::move(detail)};
}

WriteStatus write_json(Writer& w, const Ulid& id) {
  w.string_value(format_ulid(id));
  return {};
}

void write_ulid_key(Writer& w, const Ulid& id) { w.key(format_ulid(id)); }

void write_map_key(Writer& w, PageNumber key) {
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, key);
  // to_chars writes no terminator, so the length must come from the returned end pointer.
  w.key(std::string_view(digits, static_cast<std::size_t>(res.ptr - digits)));
}

std::string map_key_text(const std::string& key) { return key; }
std::string map_key_text(const Ulid& key) { return format_ulid(key); }
std::string map_key_text(PageNumber key) { return std::to_string(key); }

}  // namespace vmr::core
