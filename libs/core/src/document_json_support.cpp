#include "document_json_support.hpp"

#include <charconv>

namespace vmr::core {
namespace {

WriteStatus prefixed(WriteStatus status, std::string prefix) {
  std::string& path = status.error().path;
  if (!path.empty() && path.front() != '[') prefix += '.';
  path.insert(0, prefix);
  return status;
}

}  // namespace

WriteStatus in_member(WriteStatus status, std::string_view key) {
  return prefixed(std::move(status), std::string(key));
}

WriteStatus in_element(WriteStatus status, std::size_t index) {
  return prefixed(std::move(status), "[" + std::to_string(index) + "]");
}

WriteStatus in_entry(WriteStatus status, std::string_view key) {
  std::string prefix = "[";
  prefix += key;
  prefix += ']';
  return prefixed(std::move(status), std::move(prefix));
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
  w.key(std::string_view(digits, static_cast<std::size_t>(res.ptr - digits)));
}

std::string map_key_text(const std::string& key) { return key; }
std::string map_key_text(const Ulid& key) { return format_ulid(key); }
std::string map_key_text(PageNumber key) { return std::to_string(key); }

}  // namespace vmr::core
