#include "vmr/json/writer.hpp"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "vmr/json/number_format.hpp"

namespace vmr::json {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Whether any of eight bytes may need an escape: a byte below 0x20, a quote
// or a backslash. May report a word falsely (never misses one); such a word
// is then looked at byte by byte.
bool word_may_need_escape(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHighs;
  return (below_space | has_zero_byte(x ^ (kOnes * '"')) | has_zero_byte(x ^ (kOnes * '\\'))) != 0;
}

void append_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    default: {
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if (!word_may_need_escape(word)) {
        i += 8;
        continue;
      }
    }
    const std::size_t stop = i + 8 < size ? i + 8 : size;
    for (; i < stop; ++i) {
      const auto c = static_cast<unsigned char>(data[i]);
      if (!needs_escape(c)) continue;
      out.append(data + run, i - run);
      run = i + 1;
      append_escape(out, c);
    }
  }
  out.append(data + run, size - run);
  out += '"';
}

namespace {

constexpr std::size_t kIndentRun = 128;

// Appends `size` bytes that `fill(first)` writes, in one step.
template <class Fill>
void append_bytes(std::string& out, std::size_t size, Fill&& fill) {
  const std::size_t old = out.size();
  out.resize_and_overwrite(old + size, [&](char* data, std::size_t) {
    fill(data + old);
    return old + size;
  });
}

}  // namespace

void Writer::new_line_and_indent(std::size_t level) {
  std::size_t width = level * 2;
  if (width <= kIndentRun) {
    append_bytes(out_, 1 + width, [width](char* p) {
      *p = '\n';
      std::memset(p + 1, ' ', width);
    });
    return;
  }
  out_ += '\n';
  out_.append(width, ' ');
}

void Writer::begin_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;  // the root value
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (layout_ == Layout::kPretty) new_line_and_indent(has_member_.size());
}

void Writer::key(std::string_view name) {
  assert(!has_member_.empty() && !after_key_ && "key() belongs inside an object, before its value");
  if (has_member_.back()) out_ += ',';
  has_member_.back() = true;
  if (layout_ == Layout::kPretty) new_line_and_indent(has_member_.size());
  append_json_string(out_, name);
  if (layout_ == Layout::kPretty) {
    out_ += ": ";
  } else {
    out_ += ':';
  }
  after_key_ = true;
}

void Writer::plain_key(std::string_view name) {
  assert(!has_member_.empty() && !after_key_ && "key() belongs inside an object, before its value");
  const bool comma = has_member_.back();
  has_member_.back() = true;
  after_key_ = true;
  const bool pretty = layout_ == Layout::kPretty;
  const std::size_t width = pretty ? has_member_.size() * 2 : 0;
  if (width > kIndentRun) {
    if (comma) out_ += ',';
    new_line_and_indent(has_member_.size());
    out_ += '"';
    out_.append(name);
    out_.append("\": ");
    return;
  }
  // ,\n<indent>"name": in one append.
  const std::size_t size = comma + (pretty ? 1 + width : 0) + 1 + name.size() + (pretty ? 3 : 2);
  append_bytes(out_, size, [&](char* p) {
    if (comma) *p++ = ',';
    if (pretty) {
      *p++ = '\n';
      std::memset(p, ' ', width);
      p += width;
    }
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    if (pretty) *p = ' ';
  });
}

void Writer::open(char bracket) {
  begin_value();
  out_ += bracket;
  has_member_.push_back(false);
}

void Writer::close(char bracket) {
  assert(!has_member_.empty() && !after_key_ && "close without an open container, or after a key");
  const bool had_member = has_member_.back();
  has_member_.pop_back();
  if (had_member && layout_ == Layout::kPretty) new_line_and_indent(has_member_.size());
  out_ += bracket;
}

void Writer::null_value() {
  begin_value();
  out_ += "null";
}

void Writer::bool_value(bool value) {
  begin_value();
  out_ += value ? "true" : "false";
}

void Writer::uint_value(std::uint64_t value) {
  begin_value();
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, res.ptr);
}

void Writer::int_value(std::int64_t value) {
  begin_value();
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, res.ptr);
}

void Writer::f32_value(float value) {
  begin_value();
  out_ += format_f32(value).view();
}

void Writer::f64_value(double value) {
  begin_value();
  out_ += format_f64(value).view();
}

void Writer::string_value(std::string_view text) {
  begin_value();
  append_json_string(out_, text);
}

}  // namespace vmr::json
