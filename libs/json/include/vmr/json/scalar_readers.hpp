#pragma once
// The value readers that every record table is made of: booleans, unsigned
// and signed integers, floats, texts and free JSON values, and the optional,
// list, tuple and map forms around them. Each reader is a type with
//   using Value = ...;
//   template <class Source> static ReadResult<Value> read(Source&);
//   static void write(Writer&, const Value&);
// so that one table can drive both reading (from text or a tree) and writing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "vmr/json/read_error.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/token.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/value_writer.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::json {

struct Bool {
  using Value = bool;
  template <class S>
  static ReadResult<bool> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kBool) return read_failure(src.invalid_type(*t, "a boolean"));
    return t->boolean;
  }
  static void write(Writer& w, bool v) { w.bool_value(v); }
};

// A JSON integer without fraction or exponent within the type's range.
template <class T, class Name>
struct Unsigned {
  using Value = T;
  template <class S>
  static ReadResult<T> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kNumber || t->number.kind == Number::Kind::kFloat)
      return read_failure(src.invalid_type(*t, Name::kText));
    if (t->number.kind == Number::Kind::kNegative || t->number.u > std::numeric_limits<T>::max())
      return read_failure(src.invalid_value(*t, Name::kText));
    return static_cast<T>(t->number.u);
  }
  static void write(Writer& w, T v) { w.uint_value(v); }
};

struct U8Name { static constexpr std::string_view kText = "u8"; };
struct U16Name { static constexpr std::string_view kText = "u16"; };
struct U32Name { static constexpr std::string_view kText = "u32"; };
struct U64Name { static constexpr std::string_view kText = "u64"; };
struct UsizeName { static constexpr std::string_view kText = "usize"; };

using U8 = Unsigned<std::uint8_t, U8Name>;
using U16 = Unsigned<std::uint16_t, U16Name>;
using U32 = Unsigned<std::uint32_t, U32Name>;
using U64 = Unsigned<std::uint64_t, U64Name>;
// The platform's size type has 64 bits.
using Usize = Unsigned<std::uint64_t, UsizeName>;

struct I64 {
  using Value = std::int64_t;
  template <class S>
  static ReadResult<std::int64_t> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kNumber || t->number.kind == Number::Kind::kFloat)
      return read_failure(src.invalid_type(*t, "i64"));
    if (t->number.kind == Number::Kind::kNegative) return t->number.i;
    if (t->number.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return read_failure(src.invalid_value(*t, "i64"));
    return static_cast<std::int64_t>(t->number.u);
  }
  static void write(Writer& w, std::int64_t v) { w.int_value(v); }
};

// Any JSON number, rounded to the nearest f32; beyond the f32 range it is an
// infinity of its sign, below it a zero of its sign.
struct F32 {
  using Value = float;
  template <class S>
  static ReadResult<float> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kNumber) return read_failure(src.invalid_type(*t, "f32"));
    return t->number.as_f32();
  }
  static void write(Writer& w, float v) { w.f32_value(v); }
};

struct F64 {
  using Value = double;
  template <class S>
  static ReadResult<double> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kNumber) return read_failure(src.invalid_type(*t, "f64"));
    return t->number.as_double();
  }
  static void write(Writer& w, double v) { w.f64_value(v); }
};

struct String {
  using Value = std::string;
  template <class S>
  static ReadResult<std::string> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kString) return read_failure(src.invalid_type(*t, "a string"));
    return src.take_string(*t);
  }
  static void write(Writer& w, const std::string& v) { w.string_value(v); }
};

// A free JSON value, kept as a tree.
struct JsonValue {
  using Value = nlohmann::json;
  static ReadResult<nlohmann::json> read(TextSource& src) { return read_value_tree(src.cursor()); }
  static ReadResult<nlohmann::json> read(TreeSource& src) { return std::move(src.node()); }
  static void write(Writer& w, const nlohmann::json& v) { write_json_value(w, v); }
};

// Null gives none; anything else is read by R.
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
  static void write(Writer& w, const Value& v) {
    if (v) R::write(w, *v); else w.null_value();
  }
};

// Reads the elements of an array that begin() has opened, handing each to
// `each(element_source)`; closes it, and places an error without position.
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

// A list (elements kept in order) or a set (a member met again held once),
// read from an array.
template <class Container, class R>
struct Collection {
  using Value = Container;
  template <class S>
  static ReadResult<Value> read(S& src) {
    Value out;
    auto st = read_elements(src, "a sequence", [&out](auto& element) -> ReadStatus {
      auto v = R::read(element);
      if (!v) return read_failure(v.error());
      if constexpr (requires { out.push_back(std::move(*v)); }) {
        out.push_back(std::move(*v));
      } else {
        out.insert(std::move(*v));
      }
      return {};
    });
    if (!st) return read_failure(st.error());
    return out;
  }
  static void write(Writer& w, const Value& v) {
    w.begin_array();
    for (const auto& e : v) R::write(w, e);
    w.end_array();
  }
};

template <class R>
using List = Collection<std::vector<typename R::Value>, R>;
template <class SetType, class R>
using Set = Collection<SetType, R>;

// Fixed-size arrays: exactly N elements.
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
        if (v) out[i] = std::move(*v); else status = read_failure(v.error());
      }
    }
    if (auto st = close_fixed_array(src, std::move(status)); !st) return read_failure(st.error());
    return out;
  }
  static void write(Writer& w, const Value& v) {
    w.begin_array();
    for (const auto& e : v) R::write(w, e);
    w.end_array();
  }
};

// Keys that stay texts. A key reader has from_key(text) and to_key(key).
struct TextKey {
  using Value = std::string;
  static ReadResult<std::string> from_key(std::string_view key) { return std::string(key); }
  static std::string_view to_key(const std::string& key) { return key; }
};

// A JSON object whose keys are data: a key met again replaces the earlier
// value (text: the later in the text; tree: the later in key order).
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
      auto converted = KeyReader::from_key(**key);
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
  static void write(Writer& w, const Value& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(KeyReader::to_key(k));
      R::write(w, e);
    }
    w.end_object();
  }
};

// The reader a field of type T gets unless its table names another.
template <class T>
struct DefaultReader;
template <> struct DefaultReader<bool> { using type = Bool; };
template <> struct DefaultReader<std::uint8_t> { using type = U8; };
template <> struct DefaultReader<std::uint16_t> { using type = U16; };
template <> struct DefaultReader<std::uint32_t> { using type = U32; };
template <> struct DefaultReader<std::uint64_t> { using type = U64; };
template <> struct DefaultReader<std::int64_t> { using type = I64; };
template <> struct DefaultReader<float> { using type = F32; };
template <> struct DefaultReader<double> { using type = F64; };
template <> struct DefaultReader<std::string> { using type = String; };
template <> struct DefaultReader<nlohmann::json> { using type = JsonValue; };
template <class T> struct DefaultReader<std::optional<T>> { using type = Optional<typename DefaultReader<T>::type>; };
template <class T> struct DefaultReader<std::vector<T>> { using type = List<typename DefaultReader<T>::type>; };

template <class T>
using default_reader_t = typename DefaultReader<T>::type;

}  // namespace vmr::json
