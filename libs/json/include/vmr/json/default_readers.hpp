#pragma once
// The reader a field of type T gets unless its table names another, and the
// key reader of a map's key type. The model's libraries add their own types
// beside them (a record's RecordOf, an enumeration's reader).
//
// std::size_t and std::uint64_t are one type here: such a field reads as
// usize; a field that the format calls u64 names U64 in its table.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/json/map_reader.hpp"
#include "vmr/json/optional_reader.hpp"
#include "vmr/json/scalar_readers.hpp"
#include "vmr/json/sequence_readers.hpp"

namespace vmr::json {

template <class T>
struct DefaultReader;
template <>
struct DefaultReader<bool> {
  using type = Bool;
};
template <>
struct DefaultReader<std::uint8_t> {
  using type = U8;
};
template <>
struct DefaultReader<std::uint16_t> {
  using type = U16;
};
template <>
struct DefaultReader<std::uint32_t> {
  using type = U32;
};
template <>
struct DefaultReader<std::size_t> {
  using type = Usize;
};
template <>
struct DefaultReader<std::int64_t> {
  using type = I64;
};
template <>
struct DefaultReader<float> {
  using type = F32;
};
template <>
struct DefaultReader<double> {
  using type = F64;
};
template <>
struct DefaultReader<std::string> {
  using type = String;
};
template <>
struct DefaultReader<nlohmann::json> {
  using type = JsonValue;
};

template <class T>
using default_reader_t = typename DefaultReader<T>::type;

template <class K>
struct DefaultKey;
template <>
struct DefaultKey<std::string> {
  using type = TextKey;
};

template <class K>
using default_key_t = typename DefaultKey<K>::type;

template <class T>
struct DefaultReader<std::optional<T>> {
  using type = Optional<default_reader_t<T>>;
};
template <class T>
struct DefaultReader<std::vector<T>> {
  using type = List<default_reader_t<T>>;
};
template <class T, class C>
struct DefaultReader<std::set<T, C>> {
  using type = Set<std::set<T, C>, default_reader_t<T>>;
};
template <class T, class H, class E>
struct DefaultReader<std::unordered_set<T, H, E>> {
  using type = Set<std::unordered_set<T, H, E>, default_reader_t<T>>;
};
template <class T, std::size_t N>
struct DefaultReader<std::array<T, N>> {
  using type = Tuple<default_reader_t<T>, N>;
};
template <class K, class V, class C>
struct DefaultReader<std::map<K, V, C>> {
  using type = Map<std::map<K, V, C>, default_key_t<K>, default_reader_t<V>>;
};
template <class K, class V, class H, class E>
struct DefaultReader<std::unordered_map<K, V, H, E>> {
  using type = Map<std::unordered_map<K, V, H, E>, default_key_t<K>, default_reader_t<V>>;
};

}  // namespace vmr::json
