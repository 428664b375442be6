/*
 * Makes keys that sort strictly between two given ones, so an item can be placed without changing
 * its neighbours' keys. Keys are compared code point by code point, and either bound may be
 * missing. With both, the shared prefix is kept and the first differing place decides: a midpoint
 * if there is room, otherwise a longer key built on the lower one. InvalidRange comes back when
 * the bounds do not ascend or nothing fits below the upper one.
 */
#include "vmr/core/order_key.hpp"

#include <algorithm>
#include <span>

#include "vmr/base/utf8.hpp"

namespace vmr::core {
namespace {

using Digits = std::vector<char32_t>;

constexpr char32_t kZero = U'0';
constexpr char32_t kLast = U'z';
constexpr char32_t kFresh = U'm';

// Appends digits that sort after `r`: bump the first digit below 'z' and drop
// the rest, or extend an all-'z' run with the fresh digit.
void append_key_after(Digits& out, std::span<const char32_t> r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    // For instance zc gives zd, while zz runs through the loop and gives zzm.
    if (r[i] < kLast) {
      out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(i));
      out.push_back(r[i] < kZero ? kZero : r[i] + 1);
      return;
    }
  }
  out.insert(out.end(), r.begin(), r.end());
  out.push_back(kFresh);
}

// Appends digits that sort before `r`; false when no key sorts before it.
bool append_key_before(Digits& out, std::span<const char32_t> r) {
  if (r.empty()) return false;
  const char32_t a = r[0];
  if (a > kLast) {
    out.push_back(kFresh);
    return true;
  }
  if (a >= U'c') {
    // Halfway down to a: m gives g, and c gives b.
    out.push_back(U'a' + (a - U'a') / 2);
    return true;
  }
  // Zeros are copied and the first larger digit is lowered: 05 gives 04, and 01 gives 00z.
  for (std::size_t i = 0; i < r.size(); ++i) {
    const char32_t v = r[i];
    if (v > kZero) {
      out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(i));
      if (v > kLast) {
        out.push_back(kLast);
      } else if (v == U'1') {
        out.push_back(kZero);
        out.push_back(kLast);
      } else {
        out.push_back(v - 1);
      }
      return true;
    }
  }
  if (r.size() == 1) {
    if (a == 0) return false;
    out.push_back(a - 1);
    return true;
  }
  // A key such as 00 has no digit to lower, but its first digit alone is a proper prefix and sorts
  // before it.
  out.push_back(a);
  return true;
}

std::string to_text(const Digits& digits) {
  std::string out;
  out.reserve(digits.size());
  for (char32_t c : digits) utf8::append(out, c);
  return out;
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

std::vector<char32_t> collect_chars(std::string_view text) {
  const std::u32string chars = utf8::to_u32(text);
  return {chars.begin(), chars.end()};
}

DocResult<OrderKey> order_key_between(const std::optional<OrderKey>& lower, const std::optional<OrderKey>& upper) {
  if (!lower && !upper) return OrderKey(1, static_cast<char>(kFresh));
  Digits out;
  if (!upper) {
    append_key_after(out, collect_chars(*lower));
    return to_text(out);
  }
  const Digits hi = collect_chars(*upper);
  if (!lower) {
    if (!append_key_before(out, hi)) return vmr::fail(DocumentOpErrorKind::InvalidRange);
    return to_text(out);
  }
  const Digits lo = collect_chars(*lower);
  if (!(lo < hi)) return vmr::fail(DocumentOpErrorKind::InvalidRange);

  const auto [lo_end, hi_end] = std::mismatch(lo.begin(), lo.end(), hi.begin(), hi.end());
  const auto i = static_cast<std::size_t>(lo_end - lo.begin());
  out.assign(lo.begin(), lo_end);

  if (lo_end == lo.end()) {  // lower is a proper prefix of upper
    if (!append_key_before(out, std::span(hi).subspan(i))) return vmr::fail(DocumentOpErrorKind::InvalidRange);
    return to_text(out);
  }
  const char32_t f = *lo_end;
  const char32_t g = *hi_end;  // g > f, since lower < upper
  if (f + 1 < g) {
    char32_t mid = f + (g - f) / 2;
    bool usable = true;
    // Surrogates have no UTF-8 form, so the midpoint moves to an edge of their range, if one still
    // lies between f and g.
    if (is_surrogate(mid)) {
      if (f < 0xD7FF) {
        mid = 0xD7FF;
      } else if (g > 0xE000) {
        mid = 0xE000;
      } else {
        usable = false;
      }
    }
    if (usable) {
      out.push_back(mid);
      return to_text(out);
    }
  }
  // No usable digit lies between, so keep f and go past the rest of lower: a5 and b give a6, a and
  // b give am.
  out.push_back(f);
  append_key_after(out, std::span(lo).subspan(i + 1));
  return to_text(out);
}

}  // namespace vmr::core
