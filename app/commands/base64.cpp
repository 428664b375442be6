/*
 * Turns bytes into Base64 text and back through one alphabet string and a reverse table built from
 * it at compile time, so the two directions cannot disagree. Decoding checks symbols, length and
 * padding before it builds a byte. The last symbol's spare bits are tested after the loop, when
 * the bytes exist but are not yet returned.
 */
#include "base64.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace vmr::app {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNone = 0xFF;

// Symbol values run from 0 to 63, so kNone cannot be mistaken for one.
constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> v{};
  v.fill(kNone);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return v;
}();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // Missing bytes count as zero bits: "f" (0x66) gives the values 25 and 32, hence "Zg==".
  const std::uint32_t n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
  out += kAlphabet[n >> 18];
  out += kAlphabet[(n >> 12) & 63];
  out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
  out += '=';
  return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  // The data part ends where the trailing "=" run begins.
  std::size_t data_end = text.size();
  while (data_end > 0 && text[data_end - 1] == '=') --data_end;
  for (std::size_t i = 0; i < data_end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kValues[c] == kNone)
      return std::unexpected(fmt::format("Invalid symbol {}, offset {}.", c, i));
  }
  // A lone leftover symbol carries six bits, too few for a byte.
  if (data_end % 4 == 1)
    return std::unexpected(fmt::format("Invalid input length: {}", text.size()));
  // Exactly the padding that completes the last group, or none at all when
  // the text is whole groups.
  const std::size_t pad = text.size() - data_end;
  const std::size_t wanted = data_end % 4 == 0 ? 0 : 4 - data_end % 4;
  if (pad != wanted) return std::unexpected(std::string("Invalid padding"));
  std::string out;
  out.reserve(data_end / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_end; ++i) {
    // At most 6 bits are pending before a symbol joins, so the mask drops only bits already
    // written out.
    acc = (acc << 6 | kValues[static_cast<unsigned char>(text[i])]) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // "Zh==" leaves four spare bits holding 0001 and is refused; "Zg==" leaves zeros and passes.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    const std::size_t at = data_end - 1;
    const auto c = static_cast<unsigned char>(text[at]);
    return std::unexpected(
        fmt::format("Invalid last symbol {:#04x} ('{}') at offset {}, decoded as {:#010b}.", c,
                    static_cast<char>(c), at, kValues[c]));
  }
  return out;
}

}  // namespace vmr::app
