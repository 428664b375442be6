#pragma once
// The scalar value readers: booleans, unsigned and signed integers, floats,
// texts and free JSON values. Each reader of the engine is a type with
//   using Value = ...;
//   template <class Source> static ReadResult<Value> read(Source&);
//   static WriteStatus write(Writer&, const Value&);
// so that one table drives reading (from text or a tree) and writing. The
// forms around them are in optional_reader.hpp, sequence_readers.hpp and
// map_reader.hpp; default_readers.hpp gives each field type its reader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "vmr/json/read_error.hpp"
#include "vmr/json/text_source.hpp"
#include "vmr/json/token.hpp"
#include "vmr/json/tree_source.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/value_writer.hpp"
#include "vmr/json/write_status.hpp"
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
  static WriteStatus write(Writer& w, bool v) {
    w.bool_value(v);
    return {};
  }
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
  static WriteStatus write(Writer& w, T v) {
    w.uint_value(v);
    return {};
  }
};

struct U8Name {
  static constexpr std::string_view kText = "u8";
};
struct U16Name {
  static constexpr std::string_view kText = "u16";
};
struct U32Name {
  static constexpr std::string_view kText = "u32";
};
struct U64Name {
  static constexpr std::string_view kText = "u64";
};
struct UsizeName {
  static constexpr std::string_view kText = "usize";
};

using U8 = Unsigned<std::uint8_t, U8Name>;
using U16 = Unsigned<std::uint16_t, U16Name>;
using U32 = Unsigned<std::uint32_t, U32Name>;
using U64 = Unsigned<std::uint64_t, U64Name>;
// The platform's size type has 64 bits: std::size_t and std::uint64_t are one
// type, so a field of either reads as usize unless its table names U64.
using Usize = Unsigned<std::size_t, UsizeName>;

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
  static WriteStatus write(Writer& w, std::int64_t v) {
    w.int_value(v);
    return {};
  }
};

// Any JSON number, rounded to the nearest f32; below the f32 range it is a
// zero of its sign. A number beyond the range is refused: read as an
// infinity, it could be neither typeset nor written back.
struct F32 {
  using Value = float;
  template <class S>
  static ReadResult<float> read(S& src) {
    auto t = src.token();
    if (!t) return read_failure(t.error());
    if (t->kind != TokenKind::kNumber) return read_failure(src.invalid_type(*t, "f32"));
    const float value = t->number.as_f32();
    if (!std::isfinite(value)) return read_failure(src.invalid_value(*t, "f32"));
    return value;
  }
  // A number the model requires: NaN or an infinity would become null, which no
  // reader accepts for such a field, so a text refuses it; a value tree for
  // the front end holds null.
  static WriteStatus write(Writer& w, float v) {
    if (!std::isfinite(v) && !w.non_finite_as_null()) return write_fault("is not a finite number");
    w.f32_value(v);
    return {};
  }
  // Where none is a value of the field, a number that is not finite is null.
  static void write_in_optional(Writer& w, float v) { w.f32_value(v); }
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
  static WriteStatus write(Writer& w, double v) {
    if (!std::isfinite(v) && !w.non_finite_as_null()) return write_fault("is not a finite number");
    w.f64_value(v);
    return {};
  }
  static void write_in_optional(Writer& w, double v) { w.f64_value(v); }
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
  static WriteStatus write(Writer& w, const std::string& v) {
    w.string_value(v);
    return {};
  }
};

// A free JSON value, kept as a tree.
struct JsonValue {
  using Value = nlohmann::json;
  static ReadResult<nlohmann::json> read(TextSource& src) { return read_value_tree(src.cursor()); }
  static ReadResult<nlohmann::json> read(TreeSource& src) { return std::move(src.node()); }
  static WriteStatus write(Writer& w, const nlohmann::json& v) {
    write_json_value(w, v);
    return {};
  }
};

}  // namespace vmr::json
