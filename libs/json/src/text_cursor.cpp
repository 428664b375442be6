/*
 * Reads JSON text in one forward pass, checking the syntax on the way and moving pos_ past what it
 * has accepted. A caller takes a value with scalar(), which stops on an opening bracket without
 * consuming it; open() then steps inside, next_element() or next_key() with colon() lead to each
 * entry, and the caller takes the closing bracket itself. Strings come back as views into the
 * text, or into the shared scratch_ buffer if they hold an escape, so such a view lasts only until
 * the next escaped string. Line and column are worked out only when an error is made.
 */
#include "vmr/json/text_cursor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "vmr/base/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vmr::json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The length of the valid UTF-8 sequence whose lead byte (not ASCII) is at
// `pos`, or 0. Two-byte sequences (Hebrew) are decided inline.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // Leads start at 0xC2 because 0xC0 and 0xC1 could only spell ASCII in overlong form. A lead
  // without its continuation byte falls through to decode().
  if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < text.size() &&
      (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80)
    return 2;
  const auto decoded = utf8::decode(text, pos);
  return decoded.valid ? decoded.length : 0;
}

// How many bytes from `pos` on are plain string content, taken sixteen at a
// time: no quote, backslash or control byte, and only ASCII or whole two-byte
// sequences (Hebrew text is nearly all of these). It stops at a character's
// start where it is unsure; the byte loop decides from there, so errors are
// found and placed as before. A document is megabytes of such text, read on
// every typeset.
std::size_t plain_string_run(std::string_view text, std::size_t pos) {
  // `pos` must not lie past the end, or the unsigned subtraction in the loop condition wraps.
  // Without SSE2 the result is 0 and the caller's byte loop does all the work.
  std::size_t at = pos;
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_top = _mm_set1_epi8(0x1F);
  const __m128i lead_base = _mm_set1_epi8(static_cast<char>(0xC2));
  const __m128i lead_span = _mm_set1_epi8(0xDF - 0xC2);
  const __m128i continuation_base = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i continuation_span = _mm_set1_epi8(0x3F);
  // SSE2 has no unsigned byte comparison, so a range test becomes a wrapping subtraction and a
  // maximum: the offset is at most `span` just when the maximum equals `span`. For leads, 0xD7
  // gives 0x15, within 0x1D; 'A' wraps to 0x7F and is out.
  const auto within = [](__m128i x, __m128i base, __m128i span) {
    const __m128i offset = _mm_sub_epi8(x, base);
    return _mm_cmpeq_epi8(_mm_max_epu8(offset, span), span);
  };
  while (text.size() - at >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    // A byte is a control byte when its maximum with 0x1F is still 0x1F. The maximum is unsigned,
    // so bytes from 0x80 up do not match.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(x, control_top), control_top));
    if (_mm_movemask_epi8(special) != 0) break;
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(x));
    if (high == 0) {
      at += 16;
      continue;
    }
    // Bit n stands for byte n. For 'a', 0xD7, 0x90 and then ASCII, `high` is 0b110, `lead` 0b010
    // and `cont` 0b100, which is `lead` shifted by one, so the block passes. A three-byte lead
    // such as 0xE2 is in neither mask and ends the run.
    const auto lead = static_cast<unsigned>(_mm_movemask_epi8(within(x, lead_base, lead_span)));
    const auto cont =
        static_cast<unsigned>(_mm_movemask_epi8(within(x, continuation_base, continuation_span)));
    // Every high byte a lead or a continuation, each continuation right
    // after a lead; a lead in the last byte is left for the next round.
    if ((lead | cont) != high || cont != ((lead << 1) & 0xFFFFu)) break;
    // Going only 15 bytes puts a lead from the last byte at the front of the next block, so `at`
    // remains a character's start.
    at += (lead & 0x8000u) != 0 ? 15 : 16;
  }
#endif
  return at - pos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

JsonReadError TextCursor::error_at(std::string message, std::size_t offset) const {
  const std::string_view before = text_.substr(0, offset);
  const auto line = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t last_feed = before.rfind('\n');
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  return JsonReadError{std::move(message), line, offset - line_start};
}

// An error that already has a position keeps it, since the cursor may have moved on from where the
// fault was found.
void TextCursor::place(JsonReadError& error) const {
  if (!error.has_position()) error = error_here(std::move(error.message));
}

// Skips whitespace but leaves the byte it returns unread. The cast to unsigned char keeps bytes
// from 0x80 up apart from -1, which means the end of the text.
int TextCursor::peek() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    ++pos_;
  }
  return -1;
}

ReadStatus TextCursor::open() {
  // A budget of n lets n - 1 containers be open at once: from 3, two calls succeed and the third
  // fails. The caller must already stand on the bracket, which is stepped over unchecked.
  if (budget_ <= 1) return read_failure(error_at_next("recursion limit exceeded"));
  --budget_;
  ++pos_;
  return {};
}

ReadStatus TextCursor::take_tree_bytes(std::size_t bytes) {
  // Comparing before subtracting keeps the unsigned remainder from wrapping.
  if (bytes > tree_bytes_left_) return read_failure(error_here("value tree too large for its text"));
  tree_bytes_left_ -= bytes;
  return {};
}

// Takes the letters after the first, which the caller has consumed. A wrong letter is consumed
// before the error is made, so the position lies just past it. What follows the word is left to
// the next read: in `nullx` the x fails there.
ReadStatus TextCursor::literal(std::string_view rest) {
  for (const char expected : rest) {
    if (pos_ >= text_.size()) return read_failure(error_here("EOF while parsing a value"));
    if (text_[pos_++] != expected) return read_failure(error_here("expected ident"));
  }
  return {};
}

ReadStatus TextCursor::null_literal() {
  ++pos_;
  return literal("ull");
}

// Null, booleans, numbers and strings are consumed whole. For '[' and '{' only the kind is
// reported, so that the caller can charge the nesting budget through open().
ReadResult<Token> TextCursor::scalar() {
  const int c = peek();
  Token token;
  switch (c) {
    case -1: return read_failure(error_here("EOF while parsing a value"));
    case 'n':
      if (auto st = null_literal(); !st) return read_failure(st.error());
      token.kind = TokenKind::kNull;
      return token;
    case 't':
    case 'f':
      ++pos_;
      if (auto st = literal(c == 't' ? "rue" : "alse"); !st) return read_failure(st.error());
      token.kind = TokenKind::kBool;
      token.boolean = c == 't';
      return token;
    case '"': {
      auto text = string();
      if (!text) return read_failure(text.error());
      token.kind = TokenKind::kString;
      token.text = *text;
      return token;
    }
    case '[': token.kind = TokenKind::kArray; return token;
    case '{': token.kind = TokenKind::kObject; return token;
    default:
      if (c == '-' || is_digit(c)) {
        auto number_read = number();
        if (!number_read) return read_failure(number_read.error());
        token.kind = TokenKind::kNumber;
        token.number = *number_read;
        return token;
      }
      return read_failure(error_at_next("expected value"));
  }
}

// Expects pos_ on the opening quote and leaves it past the closing one. string_start_ keeps where
// the content began, even if reading then fails.
ReadResult<std::string_view> TextCursor::string() {
  const std::size_t start = ++pos_;  // after the opening quote
  string_start_ = start;
  // Fast path: no escape, no control byte, ASCII or valid UTF-8; read in place.
  while (pos_ < text_.size()) {
    // The run may stop short of the quote, at a longer character or with under 16 bytes left; the
    // code below then settles one character and the run is tried again.
    pos_ += plain_string_run(text_, pos_);
    if (pos_ >= text_.size()) break;
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      const std::string_view view = text_.substr(start, pos_ - start);
      ++pos_;
      return view;
    }
    if (c == '\\') {
      // The part already read is copied to scratch_ and decoding goes on from this backslash, so
      // nothing is scanned twice.
      if (auto st = string_slow(start); !st) return read_failure(st.error());
      return std::string_view(scratch_);
    }
    if (c < 0x20) {
      ++pos_;
      return read_failure(error_here("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (c < 0x80) {
      ++pos_;
    } else {
      const std::size_t length = sequence_length(text_, pos_);
      if (length == 0) {
        ++pos_;
        return read_failure(error_here("invalid unicode code point"));
      }
      pos_ += length;
    }
  }
  return read_failure(error_here("EOF while parsing a string"));
}

// Enters with pos_ on the first backslash. assign() drops the previous escaped string, which is
// what ends the life of views into scratch_.
ReadStatus TextCursor::string_slow(std::size_t start) {
  scratch_.assign(text_.substr(start, pos_ - start));
  const auto read_hex4 = [this]() -> ReadResult<unsigned> {
    if (text_.size() - pos_ < 4) {
      // Moving to the end makes the error point at the end of the text, not at the start of the
      // cut-off digits.
      pos_ = text_.size();
      return read_failure(error_here("EOF while parsing a string"));
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(text_[pos_++]);
      if (h < 0) return read_failure(error_here("invalid escape"));
      value = value * 16 + static_cast<unsigned>(h);
    }
    return value;
  };
  while (pos_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c < 0x20) {
      ++pos_;
      return read_failure(error_here("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    if (c >= 0x80) {
      const std::size_t length = sequence_length(text_, pos_);
      if (length == 0) {
        ++pos_;
        return read_failure(error_here("invalid unicode code point"));
      }
      scratch_.append(text_.substr(pos_, length));
      pos_ += length;
      continue;
    }
    if (c != '\\') {
      scratch_.push_back(static_cast<char>(c));
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= text_.size()) return read_failure(error_here("EOF while parsing a string"));
    const char e = text_[pos_++];
    switch (e) {
      case '"': scratch_.push_back('"'); break;
      case '\\': scratch_.push_back('\\'); break;
      case '/': scratch_.push_back('/'); break;
      case 'b': scratch_.push_back('\b'); break;
      case 'f': scratch_.push_back('\f'); break;
      case 'n': scratch_.push_back('\n'); break;
      case 'r': scratch_.push_back('\r'); break;
      case 't': scratch_.push_back('\t'); break;
      case 'u': {
        auto first = read_hex4();
        if (!first) return read_failure(first.error());
        char32_t cp = *first;
        // A low surrogate is only valid as the second half of a pair, so it cannot come first.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return read_failure(error_here("lone leading surrogate in hex escape"));
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ >= text_.size()) return read_failure(error_here("EOF while parsing a string"));
          if (text_[pos_] != '\\') {
            ++pos_;
            return read_failure(error_here("unexpected end of hex escape"));
          }
          ++pos_;
          if (pos_ >= text_.size()) return read_failure(error_here("EOF while parsing a string"));
          if (text_[pos_++] != 'u') return read_failure(error_here("unexpected end of hex escape"));
          auto second = read_hex4();
          if (!second) return read_failure(second.error());
          if (*second < 0xDC00 || *second > 0xDFFF)
            return read_failure(error_here("lone leading surrogate in hex escape"));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
        }
        utf8::append(scratch_, cp);
        break;
      }
      default: return read_failure(error_here("invalid escape"));
    }
  }
  return read_failure(error_here("EOF while parsing a string"));
}

// Expects pos_ on a minus sign or a digit. Integers that fit 64 bits stay exact; the rest is
// handed to float_number() with the start of the whole number, sign included.
ReadResult<Number> TextCursor::number() {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size()) return read_failure(error_here("EOF while parsing a value"));
  const char lead = text_[pos_++];
  if (!is_digit(lead)) return read_failure(error_here("invalid number"));
  std::uint64_t significand = static_cast<std::uint64_t>(lead - '0');
  bool overflow = false;
  if (lead == '0') {
    if (pos_ < text_.size() && is_digit(text_[pos_])) return read_failure(error_at_next("invalid number"));
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tests whether significand * 10 + digit would pass the maximum, without computing it. For
      // 18446744073709551615 the last step compares 1844674407370955161 with itself and passes;
      // ending in 6, the limit drops to ...160 and the number becomes a float. Scanning goes on
      // after an overflow, so that pos_ still ends past the last digit.
      if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++pos_;
    }
  }
  const bool is_float = overflow || (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'));
  if (is_float) return float_number(start);
  if (!negative) return Number::unsigned_integer(significand);
  // `-0` and negative integers beyond 64 bits are floats.
  if (significand == 0 || significand > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
    return float_number(start);
  // Negating while unsigned also covers 2^63, whose positive value does not fit int64_t; there the
  // cast gives the smallest int64_t.
  return Number::negative_integer(static_cast<std::int64_t>(0 - significand));
}

ReadResult<Number> TextCursor::float_number(std::size_t start) {
  // pos_ stands after the integer digits; check the rest of the syntax, then
  // let from_chars give the correctly rounded double.
  const auto require_digits = [this]() -> ReadStatus {
    if (pos_ >= text_.size()) return read_failure(error_here("EOF while parsing a value"));
    if (!is_digit(text_[pos_])) return read_failure(error_at_next("invalid number"));
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return {};
  };
  // These two bounds mark off the integer and fraction digits for the range check below. With no
  // fraction they are equal, and its second loop does not run.
  const std::size_t int_end = pos_;
  std::size_t frac_end = pos_;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (auto st = require_digits(); !st) return read_failure(st.error());
    frac_end = pos_;
  }
  long long exponent = 0;
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    bool exp_negative = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) exp_negative = text_[pos_++] == '-';
    const std::size_t exp_start = pos_;
    if (auto st = require_digits(); !st) return read_failure(st.error());
    // The cap keeps a very long exponent from overflowing the integer.
    for (std::size_t i = exp_start; i < pos_; ++i) exponent = std::min(exponent * 10 + (text_[i] - '0'), 100000000LL);
    if (exp_negative) exponent = -exponent;
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  double value = 0.0;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars reports too large and too small numbers with the same code, and only the former is
  // an error here.
  if (result.ec == std::errc::result_out_of_range) {
    // Decimal magnitude of the first significant digit tells overflow from underflow.
    const std::size_t digits_start = start + (text_[start] == '-' ? 1 : 0);
    // The power of ten of the first nonzero digit: 2 for 123, -3 for 0.001. So 123e400 gives 402
    // and is refused, while 0.001e-400 gives -403 and becomes zero. If all digits are zero,
    // `found` stays false and the result is zero whatever the exponent.
    long long magnitude = 0;
    bool found = false;
    for (std::size_t i = digits_start; i < int_end && !found; ++i) {
      if (text_[i] != '0') {
        magnitude = static_cast<long long>(int_end - i) - 1;
        found = true;
      }
    }
    for (std::size_t i = int_end + 1; i < frac_end && !found; ++i) {
      if (text_[i] != '0') {
        magnitude = -static_cast<long long>(i - int_end);
        found = true;
      }
    }
    if (found && magnitude + exponent > 0) return read_failure(error_here("number out of range"));
    // Underflow keeps the sign, so -1e-400 reads as -0.0.
    value = text_[start] == '-' ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return read_failure(error_here("invalid number"));
  }
  return Number::floating(value);
}

// Returns true when an element is to be read next, false on ']', which is left for the caller to
// consume. `first` must start out true for each array; it is cleared here, and from then on a
// comma is required. In `[1,]` the bracket after the comma is an error rather than an end.
ReadResult<bool> TextCursor::next_element(bool& first) {
  int c = peek();
  if (c == ']') return false;
  if (c < 0) return read_failure(error_here("EOF while parsing a list"));
  if (!first) {
    if (c != ',') return read_failure(error_at_next("expected `,` or `]`"));
    ++pos_;
    c = peek();
    if (c == ']') return read_failure(error_at_next("trailing comma"));
    if (c < 0) return read_failure(error_here("EOF while parsing a value"));
  }
  first = false;
  return true;
}

// Works like next_element(), with an empty optional for '}', also left unread. The colon is not
// taken. A key with an escape lies in scratch_, so copy it before reading the value if it is
// needed afterwards.
ReadResult<std::optional<std::string_view>> TextCursor::next_key(bool& first) {
  int c = peek();
  if (c == '}') return std::optional<std::string_view>{};
  if (c < 0) return read_failure(error_here("EOF while parsing an object"));
  if (!first) {
    if (c != ',') return read_failure(error_at_next("expected `,` or `}`"));
    ++pos_;
    c = peek();
    if (c == '}') return read_failure(error_at_next("trailing comma"));
    if (c < 0) return read_failure(error_here("EOF while parsing a value"));
  }
  first = false;
  if (c != '"') return read_failure(error_at_next("key must be a string"));
  auto key = string();
  if (!key) return read_failure(key.error());
  return std::optional<std::string_view>(*key);
}

ReadStatus TextCursor::colon() {
  const int c = peek();
  if (c == ':') {
    ++pos_;
    return {};
  }
  if (c < 0) return read_failure(error_here("EOF while parsing an object"));
  return read_failure(error_at_next("expected `:`"));
}

void TextCursor::consume_if(char bracket) {
  if (peek() == static_cast<unsigned char>(bracket)) ++pos_;
}

// To be called once the expected elements are read. A comma means more input than wanted; it is
// stepped over only to tell `,]` from a surplus element.
ReadStatus TextCursor::end_of_fixed_array() {
  const int c = peek();
  if (c == ']') {
    ++pos_;
    return {};
  }
  if (c < 0) return read_failure(error_here("EOF while parsing a list"));
  if (c == ',') {
    ++pos_;
    if (peek() == ']') return read_failure(error_at_next("trailing comma"));
  }
  return read_failure(error_at_next("trailing characters"));
}

ReadStatus TextCursor::finish() {
  if (peek() >= 0) return read_failure(error_at_next("trailing characters"));
  return {};
}

// Finds the end of a value without validating it, so the text must be known to be well formed.
// That is why one depth counter serves both bracket kinds.
void TextCursor::skip_checked_value() {
  const char* bytes = text_.data();
  const std::size_t size = text_.size();
  std::size_t depth = 0;
  peek();
  while (pos_ < size) {
    const char c = bytes[pos_];
    if (c == '"') {
      // The closing quote is the first one after an even run of backslashes.
      std::size_t from = pos_ + 1;
      for (;;) {
        const void* found = std::memchr(bytes + from, '"', size - from);
        if (!found) {
          pos_ = size;
          return;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        // An odd run of backslashes means the quote itself is escaped: a\" goes on, while a\\"
        // ends, its two backslashes being one escaped backslash. The count stops at the opening
        // quote, so it cannot reach into what comes before.
        std::size_t backslashes = 0;
        while (at - backslashes > pos_ + 1 && bytes[at - backslashes - 1] == '\\') ++backslashes;
        from = at + 1;
        if (backslashes % 2 == 0) break;
      }
      pos_ = from;
      if (depth == 0) return;
    } else if (c == '[' || c == '{') {
      ++depth;
      ++pos_;
    } else if (c == ']' || c == '}') {
      ++pos_;
      if (--depth == 0) return;
    } else if (depth == 0) {
      // A number or literal: up to what follows it.
      while (pos_ < size && std::string_view(",]} \t\n\r").find(bytes[pos_]) == std::string_view::npos)
        ++pos_;
      return;
    } else {
      ++pos_;
    }
  }
}

// Unless checked_ is set, the value gets the full syntax check, but with a stack of its own
// instead of recursion and without charging the nesting budget. Strings still pass through
// string(), so a skipped one with an escape overwrites scratch_.
ReadStatus TextCursor::skip_value() {
  if (checked_) {
    skip_checked_value();
    return {};
  }
  // Open containers as one byte each: '[' or '{' before their first entry,
  // ']' or '}' once one has been read.
  skip_stack_.clear();
  for (;;) {
    const int c = peek();
    if (c == '[' || c == '{') {
      ++pos_;
      skip_stack_.push_back(static_cast<char>(c));
    } else {
      auto token = scalar();
      if (!token) return read_failure(token.error());
    }
    // Close what ends here, up to the next value to read.
    for (;;) {
      if (skip_stack_.empty()) return {};
      char& top = skip_stack_.back();
      // The stored bracket doubles as the `first` flag. For `[1,{"a":2}]` the stack goes from "["
      // to "]" at the 1, to "]{" and "]}" inside the object, then back to "]" and empty, which
      // ends the skip.
      bool first = top == '[' || top == '{';
      if (top == '[' || top == ']') {
        auto more = next_element(first);
        if (!more) return read_failure(more.error());
        top = ']';
        if (*more) break;
      } else {
        auto key = next_key(first);
        if (!key) return read_failure(key.error());
        top = '}';
        if (*key) {
          if (auto st = colon(); !st) return read_failure(st.error());
          break;
        }
      }
      ++pos_;  // the closing bracket
      skip_stack_.pop_back();
    }
  }
}

}  // namespace vmr::json
