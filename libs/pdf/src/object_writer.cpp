#include "vmr/pdf/object_writer.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "vmr/base/utf8.hpp"

namespace vmr::pdf {
namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr std::uint64_t kNotWritten = ~std::uint64_t{0};

bool is_regular_name_byte(unsigned char c) {
  if (c < 0x21 || c > 0x7E) return false;
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
    case '#':
      return false;
    default:
      return true;
  }
}

void append_hex_byte(std::string& out, unsigned char c) {
  out += kHexUpper[c >> 4];
  out += kHexUpper[c & 0xF];
}

// Only the delimiters and the line ends need escapes: a reader turns an
// unescaped CR or CR LF inside a string into LF. Every other byte is written
// as itself, which keeps two-byte glyph codes two bytes long.
constexpr auto kEscaped = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {'(', ')', '\\', '\n', '\r'}) table[c] = true;
  return table;
}();

void append_escaped(std::string& out, char ch) {
  out += '\\';
  out += ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch;
}

void append_literal(std::string& out, std::string_view bytes) {
  // Runs of bytes without escapes are appended whole.
  out += '(';
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (!kEscaped[static_cast<unsigned char>(ch)]) continue;
    out.append(bytes.data() + run, i - run);
    append_escaped(out, ch);
    run = i + 1;
  }
  out.append(bytes.data() + run, bytes.size() - run);
  out += ')';
}

// Hands `byte` FE FF and the UTF-16BE code units of a UTF-8 text, a byte at
// a time, without making the UTF-16 text first.
template <class Byte>
void for_each_utf16_byte(std::string_view utf8, Byte&& byte) {
  const auto unit = [&byte](std::uint32_t u) {
    byte(static_cast<char>(u >> 8));
    byte(static_cast<char>(u & 0xFF));
  };
  unit(0xFEFF);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto d = utf8::decode(utf8, pos);
    pos += d.length;
    const char32_t cp = d.code_point;
    if (cp > 0xFFFF) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
}

// "00" to "99", two digits at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes hundredths / 100 with the sign, the fraction's trailing zeros and
// a point left with nothing after it dropped.
void append_hundredths(std::string& out, bool negative, std::uint32_t hundredths) {
  char buf[16];
  char* p = buf + sizeof buf;
  const auto pair = [&p](std::uint32_t two_digits) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * two_digits], 2);
  };
  const std::uint32_t fraction = hundredths % 100;
  if (fraction % 10 != 0) {
    pair(fraction);
    *--p = '.';
  } else if (fraction != 0) {
    *--p = static_cast<char>('0' + fraction / 10);
    *--p = '.';
  }
  std::uint32_t whole = hundredths / 100;
  for (; whole >= 100; whole /= 100) pair(whole % 100);
  if (whole >= 10)
    pair(whole);
  else
    *--p = static_cast<char>('0' + whole);
  if (negative) *--p = '-';
  out.append(p, buf + sizeof buf);
}

// Below 2^16 the floats lie at most 2^-8 apart, so the texts that read back
// to one of them span less than 0.01: at most one number with two decimals
// or fewer is among them, and any other text there has a third decimal and
// more digits (one with fewer digits across a power of ten would have to lie
// within 0.01 of it, which a nonzero second decimal rules out). So when the
// number of hundredths nearest to the value reads back to it, its text is the
// shortest one.
constexpr float kHundredthsBelow = 65536.0f;
// Below 2^24 every whole number is a float; any other whole number is another
// float, and a text with a point is longer.
constexpr float kWholeBelow = 16777216.0f;

// The text of the numbers a page is mostly made of (rounded adjustments,
// coordinates, whole numbers) without the general shortest-digits search;
// false for any other value, which the general writer then takes.
bool append_short_real(std::string& out, float value) {
  const float magnitude = std::fabs(value);
  if (magnitude < kHundredthsBelow) {
    // Exact: 24 bits times 100 fit a double.
    const double scaled = static_cast<double>(magnitude) * 100.0;
    const auto hundredths = static_cast<std::uint32_t>(scaled + 0.5);
    // Whether k / 100 reads back to the value, exactly. k times 0.01 in
    // double (a product costs far less than a quotient) is within 2^-52 of
    // k / 100, relatively. A point halfway between two floats in
    // [2^e, 2^(e+1)), e < 16, is m / 2^q with m odd and q = 24 - e >= 9;
    // k / 100 never equals one (k * 2^q has more factors of two than
    // 100 * m), so it lies at least 1 / (100 * 2^q) from it, more than 2^-32
    // relatively. No halfway point lies between the two, and the product
    // rounds to the same float as k / 100 itself.
    if (static_cast<float>(static_cast<double>(hundredths) * 0.01) != magnitude) return false;
    append_hundredths(out, value < 0, hundredths);
    return true;
  }
  if (magnitude < kWholeBelow && magnitude == std::trunc(magnitude)) {
    append_hundredths(out, value < 0, static_cast<std::uint32_t>(magnitude) * 100);
    return true;
  }
  return false;
}

thread_local std::optional<float> first_unwritable;

}  // namespace

bool writable_real(float value) {
  constexpr float kLimit = 2147483648.0f;  // 2^31
  return std::isfinite(value) && std::fabs(value) < kLimit;
}

std::optional<float> take_unwritable_real() {
  return std::exchange(first_unwritable, std::nullopt);
}

void append_real(std::string& out, float value) {
  if (!writable_real(value)) {
    if (!first_unwritable) first_unwritable = value;
    value = 0.0f;
  }
  if (append_short_real(out, value)) return;
  if (value == 0.0f) value = 0.0f;  // -0 is written as 0
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

std::string real_text(float value) {
  std::string out;
  append_real(out, value);
  return out;
}

void append_integer(std::string& out, std::int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_name(std::string& out, std::string_view name) {
  out += '/';
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) continue;
    if (is_regular_name_byte(c)) {
      out += ch;
    } else {
      out += '#';
      append_hex_byte(out, c);
    }
  }
}

void append_text_string(std::string& out, std::string_view utf8) {
  bool printable = true;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E) {
      printable = false;
      break;
    }
  }
  if (printable) {
    append_literal(out, utf8);
    return;
  }
  out += '<';
  for_each_utf16_byte(utf8, [&out](char b) { append_hex_byte(out, static_cast<unsigned char>(b)); });
  out += '>';
}

void append_utf16_literal(std::string& out, std::string_view utf8) {
  out += '(';
  for_each_utf16_byte(utf8, [&out](char b) {
    if (kEscaped[static_cast<unsigned char>(b)])
      append_escaped(out, b);
    else
      out += b;
  });
  out += ')';
}

void append_byte_string(std::string& out, std::string_view bytes) {
  // One look at the bytes decides the form and its length; the text is then
  // written in place. Page content writes a short string for nearly every
  // glyph.
  bool high = false;
  std::size_t escapes = 0;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    high = high || c >= 0x80;
    escapes += kEscaped[c];
  }
  const std::size_t at = out.size();
  if (high) {
    out.resize(at + 2 * bytes.size() + 2);
    char* p = out.data() + at;
    *p++ = '<';
    for (const char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      *p++ = kHexUpper[c >> 4];
      *p++ = kHexUpper[c & 0xF];
    }
    *p = '>';
    return;
  }
  out.resize(at + bytes.size() + escapes + 2);
  char* p = out.data() + at;
  *p++ = '(';
  for (const char ch : bytes) {
    if (kEscaped[static_cast<unsigned char>(ch)]) {
      *p++ = '\\';
      *p++ = ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch;
    } else {
      *p++ = ch;
    }
  }
  *p = ')';
}

void append_reference(std::string& out, std::int32_t object) {
  append_integer(out, object);
  out += " 0 R";
}

std::string real_array(std::span<const float> values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    append_real(out, values[i]);
  }
  out += ']';
  return out;
}

void Dict::key(std::string_view key) {
  body_ += ' ';
  append_name(body_, key);
  body_ += ' ';
}

Dict& Dict::name(std::string_view k, std::string_view value) {
  key(k);
  append_name(body_, value);
  return *this;
}

Dict& Dict::integer(std::string_view k, std::int64_t value) {
  key(k);
  append_integer(body_, value);
  return *this;
}

Dict& Dict::real(std::string_view k, float value) {
  key(k);
  append_real(body_, value);
  return *this;
}

Dict& Dict::reference(std::string_view k, std::int32_t object) {
  key(k);
  append_reference(body_, object);
  return *this;
}

Dict& Dict::text(std::string_view k, std::string_view utf8) {
  key(k);
  append_text_string(body_, utf8);
  return *this;
}

Dict& Dict::bytes(std::string_view k, std::string_view value) {
  key(k);
  append_byte_string(body_, value);
  return *this;
}

Dict& Dict::raw(std::string_view k, std::string_view value) {
  key(k);
  body_ += value;
  return *this;
}

Dict& Dict::append(const Dict& other) {
  body_ += other.body_;
  return *this;
}

std::string Dict::str() const {
  std::string out = "<<";
  out += body_;
  out += " >>";
  return out;
}

ObjectWriter::ObjectWriter(std::size_t reserve) {
  out_.reserve(reserve);
}

void ObjectWriter::begin(std::int32_t number) {
  if (number <= 0) throw std::logic_error("PDF object numbers start at 1");
  const auto index = static_cast<std::size_t>(number);
  if (offsets_.size() <= index) offsets_.resize(index + 1, kNotWritten);
  if (offsets_[index] != kNotWritten) throw std::logic_error("PDF object written twice");
  offsets_[index] = size();
  append_integer(out_, number);
  out_ += " 0 obj\n";
}

void ObjectWriter::object(std::int32_t number, std::string_view value) {
  begin(number);
  out_ += value;
  out_ += "\nendobj\n";
}

void ObjectWriter::stream(std::int32_t number, std::string_view data, const Dict& tail) {
  begin(number);
  Dict dict;
  dict.integer("Length", static_cast<std::int64_t>(data.size())).append(tail);
  out_ += dict.str();
  out_ += "\nstream\n";
  out_ += data;
  out_ += "\nendstream\nendobj\n";
}

void ObjectWriter::finish(std::int32_t root, std::int32_t info,
                          const std::array<std::uint8_t, 16>& id) {
  const std::size_t size = std::max<std::size_t>(offsets_.size(), 1);
  for (std::size_t i = 1; i < size; ++i)
    if (offsets_[i] == kNotWritten)
      throw std::logic_error("PDF object number handed out but not written");
  const std::uint64_t xref = this->size();
  out_ += "xref\n0 ";
  append_integer(out_, static_cast<std::int64_t>(size));
  out_ += "\n0000000000 65535 f \n";
  for (std::size_t i = 1; i < size; ++i) {
    char buf[32];
    std::string offset = std::to_string(offsets_[i]);
    const std::size_t pad = offset.size() < 10 ? 10 - offset.size() : 0;
    std::fill(buf, buf + pad, '0');
    out_.append(buf, pad);
    out_ += offset;
    out_ += " 00000 n \n";
  }
  std::string id_hex = "<";
  for (const std::uint8_t b : id) append_hex_byte(id_hex, b);
  id_hex += '>';
  Dict trailer;
  trailer.integer("Size", static_cast<std::int64_t>(size))
      .reference("Root", root)
      .reference("Info", info)
      .raw("ID", fmt::format("[{0} {0}]", id_hex));
  out_ += "trailer\n";
  out_ += trailer.str();
  out_ += "\nstartxref\n";
  out_ += std::to_string(xref);
  out_ += "\n%%EOF\n";
}

}  // namespace vmr::pdf
