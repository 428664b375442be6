#pragma once
// 64-bit FNV-1a: the subset tags and the file identifier.
#include <cstdint>
#include <span>
#include <string_view>

namespace vmr::pdf {

class Fnv1a {
 public:
  void add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
      value_ ^= b;
      value_ *= 0x100000001b3ULL;
    }
  }
  void add(std::string_view text) {
    add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace vmr::pdf
