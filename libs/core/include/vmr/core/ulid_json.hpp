#pragma once
// Identifiers in JSON: a string of 26 Crockford base-32 digits, as a value
// and as a map key. A text that is no identifier fails with the parser's own
// text and no position of its own; the enclosing array or object reader
// places it after its closing step.
#include <string>
#include <string_view>

#include "vmr/core/ids.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/map_key.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/token.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::core {

inline json::ReadResult<Ulid> ulid_from_text(std::string_view text) {
  auto id = parse_ulid(text);
  if (!id) return json::read_failure(id.error().display());
  return *id;
}

struct UlidReader {
  using Value = Ulid;
  template <class S>
  static json::ReadResult<Ulid> read(S& src) {
    auto t = src.token();
    if (!t) return json::read_failure(t.error());
    if (t->kind != json::TokenKind::kString) return json::read_failure(src.invalid_type(*t, "a string"));
    return ulid_from_text(t->text);
  }
  static json::WriteStatus write(json::Writer& w, const Ulid& id) {
    w.string_value(format_ulid_text(id).view());
    return {};
  }
};

struct UlidKey {
  using Value = Ulid;
  static json::ReadResult<Ulid> from_key(const json::MapKey& key) { return ulid_from_text(key.text); }
  static std::string to_key(const Ulid& id) { return format_ulid(id); }
};

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::Ulid> {
  using type = vmr::core::UlidReader;
};
template <>
struct vmr::json::DefaultKey<vmr::core::Ulid> {
  using type = vmr::core::UlidKey;
};
