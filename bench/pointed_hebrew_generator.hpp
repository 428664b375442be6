#pragma once
// A deterministic chapter of pointed Hebrew prose for the layout benchmarks:
// words of two to seven letters, most letters pointed, now and then a
// cantillation mark, a maqaf or a sof pasuq.
#include <cstdint>
#include <string>
#include <vector>

#include "vmr/base/utf8.hpp"

namespace vmr::bench {

class PointedHebrewGenerator {
 public:
  explicit PointedHebrewGenerator(std::uint64_t seed) : state_(seed | 1) {}

  std::string word() {
    std::string out;
    const int letters = 2 + static_cast<int>(next() % 6);
    for (int i = 0; i < letters; ++i) {
      utf8::append(out, 0x05D0 + static_cast<char32_t>(next() % 27));
      if (next() % 4 != 0) utf8::append(out, kPoints[next() % std::size(kPoints)]);
      if (next() % 9 == 0) utf8::append(out, 0x05BC);  // dagesh
      if (next() % 23 == 0) utf8::append(out, 0x0591 + static_cast<char32_t>(next() % 20));
    }
    return out;
  }

  std::string paragraph(int min_words, int max_words) {
    std::string out;
    const int words = min_words + static_cast<int>(next() % static_cast<std::uint64_t>(max_words - min_words + 1));
    for (int i = 0; i < words; ++i) {
      if (i > 0) out += next() % 17 == 0 ? "\u05BE" : " ";
      out += word();
    }
    out += "\u05C3";  // sof pasuq
    return out;
  }

  std::vector<std::string> chapter(int paragraphs, int min_words, int max_words) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(paragraphs));
    for (int i = 0; i < paragraphs; ++i) out.push_back(paragraph(min_words, max_words));
    return out;
  }

 private:
  static constexpr char32_t kPoints[] = {0x05B0, 0x05B1, 0x05B2, 0x05B4, 0x05B5, 0x05B6,
                                         0x05B7, 0x05B8, 0x05B9, 0x05BB, 0x05C1, 0x05C2};

  std::uint64_t next() {
    // xorshift64*: fast and the same on every machine.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }

  std::uint64_t state_;
};

}  // namespace vmr::bench
