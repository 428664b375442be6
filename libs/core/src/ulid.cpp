/*
 * Makes, parses and prints ULIDs: 128-bit ids with a 48-bit millisecond time on top and 80 mixed
 * bits beneath, written as 26 base-32 characters. new_ulid joins the clock, a process-wide atomic
 * counter and a seed built once from random bytes, process id and start time. The time leads and
 * the alphabet ascends in byte order, so sorting the printed text sorts by millisecond; ids within
 * one millisecond have no set order.
 */
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "vmr/base/hash_mix.hpp"
#include "vmr/core/ids.hpp"

namespace vmr::core {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

U128 to_u128(const Ulid& id) { return (static_cast<U128>(id.hi) << 64) | id.lo; }
Ulid from_u128(U128 v) { return Ulid{static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }

// Digit value of a Crockford character in either case; -1 outside the alphabet
// (I, L, O and U included).
int digit_value(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto pos = kAlphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// The shift s must lie in 1 to 63; with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t v, int s) { return (v << s) | (v >> (64 - s)); }

// SipHash-1-3 with a 128-bit key: one compression round, three finalisation rounds.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const std::uint8_t* data, std::size_t len) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ull;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dull;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ull;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ull;
  auto round = [&] {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  auto compress = [&](std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  };
  std::size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    std::uint64_t m = 0;
    // Assembled byte by byte, lowest first, so the result does not depend on the machine's byte
    // order.
    for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(data[i + b]) << (8 * b);
    compress(m);
  }
  // The length goes in the top byte and the up to seven leftover bytes below it. The 20-byte seed
  // message makes two full blocks, then a last one of four bytes with 20 on top.
  std::uint64_t last = static_cast<std::uint64_t>(len & 0xff) << 56;
  for (std::size_t b = 0; i + b < len; ++b) last |= static_cast<std::uint64_t>(data[i + b]) << (8 * b);
  compress(last);
  v2 ^= 0xff;
  for (int r = 0; r < 3; ++r) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::array<std::uint64_t, 2> os_random_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // May deliver fewer bytes than asked, hence the loop; an error or zero ends it.
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The fallback refills all sixteen bytes, including those already obtained.
  if (got < bytes.size()) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  std::array<std::uint64_t, 2> key{};
  for (int i = 0; i < 16; ++i) key[i / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i % 8));
  return key;
}

// Keyed digest of the process id and the start time: different per process
// even when two processes start in the same nanosecond with the same pid.
std::uint64_t init_ulid_seed() {
  const auto key = os_random_key();
  // Four bytes of process id, then sixteen of nanoseconds, both lowest byte first.
  std::array<std::uint8_t, 20> message{};
  const auto pid = static_cast<std::uint32_t>(getpid());
  for (int i = 0; i < 4; ++i) message[i] = static_cast<std::uint8_t>(pid >> (8 * i));
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const U128 nanos = ns > 0 ? static_cast<U128>(ns) : 0;
  for (int i = 0; i < 16; ++i) message[4 + i] = static_cast<std::uint8_t>(nanos >> (8 * i));
  return siphash13(key[0], key[1], message.data(), message.size());
}

std::atomic<std::uint64_t> g_counter{0};

}  // namespace

std::string_view error_text(UlidError kind) {
  switch (kind) {
    case UlidError::WrongLength: return "ULID string must be 26 characters long";
    case UlidError::ExceedsRange: return "ULID value exceeds 128 bits";
    case UlidError::InvalidCharacter: return "Invalid character in ULID string";
  }
  return "Invalid character in ULID string";
}

Ulid new_ulid() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms_signed = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::uint64_t ms = ms_signed > 0 ? static_cast<std::uint64_t>(ms_signed) & ((1ull << 48) - 1) : 0;
  // Relaxed order is enough: callers need distinct numbers, and no other data is published through
  // the counter.
  const std::uint64_t n = g_counter.fetch_add(1, std::memory_order_relaxed);
  static const std::uint64_t seed = init_ulid_seed();  // once per process; first callers wait
  // Multiplying by an odd constant is one-to-one modulo 2^64, so different counter values give
  // different x until the counter wraps.
  const std::uint64_t x = seed ^ (n * 0x9E3779B97F4A7C15ull);
  const std::uint64_t y = mix_bits(x);
  const std::uint64_t z = mix_bits(y ^ rotl(seed, 32));
  // Time fills bits 80 to 127, y bits 16 to 79, and the low half-word of z the last 16.
  const U128 value = (static_cast<U128>(ms) << 80) | (static_cast<U128>(y) << 16) | (z & 0xffff);
  return from_u128(value);
}

vmr::Result<Ulid, UlidError> parse_ulid(std::string_view text) {
  if (text.size() != kUlidTextLength) return vmr::fail(UlidError::WrongLength);
  const int first = digit_value(text[0]);
  if (first < 0) return vmr::fail(UlidError::InvalidCharacter);
  // Twenty-six digits of five bits make 130, two more than fit, so the first digit may carry three
  // bits, 0 to 7. A leading 8 would need bit 128. This is tested before the later characters, so
  // it is reported ahead of a bad one among them.
  if (first > 7) return vmr::fail(UlidError::ExceedsRange);
  U128 value = static_cast<U128>(first);
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int d = digit_value(text[i]);
    if (d < 0) return vmr::fail(UlidError::InvalidCharacter);
    value = (value << 5) | static_cast<U128>(d);
  }
  return from_u128(value);
}

UlidText format_ulid_text(const Ulid& id) {
  const U128 value = to_u128(id);
  UlidText out;
  for (std::size_t i = 0; i < kUlidTextLength; ++i) {
    // Runs from 125, which leaves the top three bits for the first digit, down to 0 for the last.
    const unsigned shift = 125 - 5 * static_cast<unsigned>(i);
    out.digits[i] = kAlphabet[static_cast<std::size_t>((value >> shift) & 0x1f)];
  }
  return out;
}

std::string format_ulid(const Ulid& id) {
  return std::string(format_ulid_text(id).view());
}

}  // namespace vmr::core
