#pragma once
// JSON objects whose keys are data, and the readers of their keys.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vmr/json/map_key.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/token.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

// A key reader has
//   using Value = ...;
//   static ReadResult<Value> from_key(const MapKey&);
//   static KeyText to_key(const Value&);   // a string or a view
// Keys that stay texts:
struct TextKey {
  using Value = std::string;
  static ReadResult<std::string> from_key(const MapKey& key) { return std::string(key.text); }
  static std::string_view to_key(const std::string& key) { return key; }
};

// A key met again replaces the earlier value (text: the later in the text;
// tree: the later in key order). Hash maps are written in ascending key
// order, so that the same map gives the same bytes.
template <class MapType, class KeyReader, class R>
struct Map {
  using Value = MapType;
  template <class S>
  static ReadResult<Value> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kObject) return read_failure(src.invalid_type(*t, "a map"));
    if (auto st = src.begin(); !st) return read_failure(st.error());
    Value out;
    ReadStatus status;
    for (;;) {
      auto key = src.next_key();
      if (!key) {
        status = read_failure(key.error());
        break;
      }
      if (!*key) break;
      auto converted = KeyReader::from_key(src.map_key(**key));
      if (!converted) {
        status = read_failure(converted.error());
        break;
      }
      auto member = src.member();
      if (!member) {
        status = read_failure(member.error());
        break;
      }
      auto v = R::read(*member);
      if (!v) {
        status = read_failure(v.error());
        break;
      }
      out.insert_or_assign(std::move(*converted), std::move(*v));
    }
    src.end_object();
    if (!status) {
      src.place(status.error());
      return read_failure(status.error());
    }
    return out;
  }

  static WriteStatus write(Writer& w, const Value& v) {
    w.begin_object();
    if constexpr (requires { typename Value::key_compare; }) {
      for (const auto& [k, e] : v)
        if (auto s = write_entry(w, k, e); !s) return s;
    } else {
      using Entry = typename Value::value_type;
      std::vector<const Entry*> entries;
      entries.reserve(v.size());
      for (const Entry& entry : v) entries.push_back(&entry);
      std::sort(entries.begin(), entries.end(),
                [](const Entry* a, const Entry* b) { return a->first < b->first; });
      for (const Entry* entry : entries)
        if (auto s = write_entry(w, entry->first, entry->second); !s) return s;
    }
    w.end_object();
    return {};
  }

 private:
  static WriteStatus write_entry(Writer& w, const typename KeyReader::Value& k,
                                 const typename R::Value& e) {
    const auto key = KeyReader::to_key(k);
    w.key(key);
    if (auto s = R::write(w, e); !s) return in_entry(std::move(s), key);
    return {};
  }
};

}  // namespace vmr::json
