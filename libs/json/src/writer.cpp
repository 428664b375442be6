#include "vmr/json/writer.hpp"

#include <charconv>

#include "vmr/json/number_format.hpp"

namespace vmr::json {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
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
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void Writer::new_line_and_indent(std::size_t level) {
  static constexpr std::string_view kSpaces =
      "                                                                ";
  out_ += '\n';
  std::size_t width = level * 2;
  while (width > 0) {
    const std::size_t chunk = width < kSpaces.size() ? width : kSpaces.size();
    out_.append(kSpaces.data(), chunk);
    width -= chunk;
  }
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

void Writer::open(char bracket) {
  begin_value();
  out_ += bracket;
  has_member_.push_back(false);
}

void Writer::close(char bracket) {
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
