/*
 * Turns a sequence of begin, key, value and end calls into JSON, as text appended to a string or,
 * when tree_ is set, as an nlohmann::json tree. has_member_ keeps one flag for each open container
 * and so yields both the commas and the depth for indenting, while after_key_ says that the next
 * value belongs to a key already given. Text values pass through begin_value before their bytes;
 * tree values are stored where tree_slot points. Calls must nest, and a value inside an object
 * must follow its key.
 */
#include "vmr/json/writer.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "vmr/json/number_format.hpp"

namespace vmr::json {
namespace {

// Bytes from 0x80 up pass, so UTF-8 sequences are copied unchanged.
bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Whether any of eight bytes may need an escape: a byte below 0x20, a quote
// or a backslash. May report a word falsely (never misses one); such a word
// is then looked at byte by byte.
bool word_may_need_escape(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  // Subtracting 0x20 from a smaller byte wraps and sets its top bit: 0x09 becomes 0xE9. Masking
  // with ~x drops bytes that had the top bit before, so 0xD7, which becomes 0xB7, is not reported.
  const std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHighs;
  // The XOR turns a byte equal to the wanted character into zero, which reduces the search to
  // finding a zero byte.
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
  // Covers the text and its two quotes; escapes make the result longer and may still cause the
  // string to grow.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      // memcpy allows the read at any alignment, and the byte order is irrelevant because the test
      // asks only whether such a byte is present.
      std::memcpy(&word, data + i, sizeof word);
      if (!word_may_need_escape(word)) {
        // The word is stepped over, not copied: its bytes stay in the pending run until the next
        // escape or the end.
        i += 8;
        continue;
      }
    }
    // Limits the byte loop to the reported word, or to the tail when fewer than eight bytes
    // remain.
    const std::size_t stop = i + 8 < size ? i + 8 : size;
    for (; i < stop; ++i) {
      const auto c = static_cast<unsigned char>(data[i]);
      if (!needs_escape(c)) continue;
      out.append(data + run, i - run);
      // The next run starts after c, so the raw byte is left out and only its escape is written.
      run = i + 1;
      append_escape(out, c);
    }
  }
  out.append(data + run, size - run);
  out += '"';
}

namespace {

// Equals 64 levels of two spaces; deeper lines are put together in several appends.
constexpr std::size_t kIndentRun = 128;

// Appends `size` bytes that `fill(first)` writes, in one step.
template <class Fill>
void append_bytes(std::string& out, std::size_t size, Fill&& fill) {
  const std::size_t old = out.size();
  // The added bytes are not initialized first, so fill must write exactly `size` of them. The
  // string may have moved, which is why the target is worked out from the pointer passed in.
  out.resize_and_overwrite(old + size, [&](char* data, std::size_t) {
    fill(data + old);
    return old + size;
  });
}

}  // namespace

void Writer::new_line_and_indent(std::size_t level) {
  std::size_t width = level * 2;
  if (width <= kIndentRun) {
    append_bytes(*out_, 1 + width, [width](char* p) {
      *p = '\n';
      std::memset(p + 1, ' ', width);
    });
    return;
  }
  *out_ += '\n';
  out_->append(width, ' ');
}

// After a key the comma and line break are already written, so only the flag is cleared. An array
// element writes them itself.
void Writer::begin_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;  // the root value
  if (has_member_.back()) *out_ += ',';
  has_member_.back() = true;
  if (layout_ == Layout::kPretty) new_line_and_indent(has_member_.size());
}

void Writer::key(std::string_view name) {
  assert(!has_member_.empty() && !after_key_ && "key() belongs inside an object, before its value");
  if (tree_) {
    // The tree member is made when its value arrives, so the name waits here for tree_slot.
    pending_key_.assign(name);
    after_key_ = true;
    return;
  }
  if (has_member_.back()) *out_ += ',';
  has_member_.back() = true;
  if (layout_ == Layout::kPretty) new_line_and_indent(has_member_.size());
  append_json_string(*out_, name);
  if (layout_ == Layout::kPretty) {
    *out_ += ": ";
  } else {
    *out_ += ':';
  }
  after_key_ = true;
}

// Gives the layout of key() but copies the name unescaped in text mode, so the name must hold no
// quote, backslash or byte below 0x20.
void Writer::plain_key(std::string_view name) {
  if (tree_) {
    key(name);
    return;
  }
  assert(!has_member_.empty() && !after_key_ && "key() belongs inside an object, before its value");
  const bool comma = has_member_.back();
  has_member_.back() = true;
  after_key_ = true;
  const bool pretty = layout_ == Layout::kPretty;
  const std::size_t width = pretty ? has_member_.size() * 2 : 0;
  // Width is 0 in compact layouts, so this branch is always pretty and may write the space after
  // the colon without asking.
  if (width > kIndentRun) {
    if (comma) *out_ += ',';
    new_line_and_indent(has_member_.size());
    *out_ += '"';
    out_->append(name);
    out_->append("\": ");
    return;
  }
  // ,\n<indent>"name": in one append.
  const std::size_t size = comma + (pretty ? 1 + width : 0) + 1 + name.size() + (pretty ? 3 : 2);
  // size must match what the lambda writes. With a comma, depth 1 and the name `id` it is 1 + 3 +
  // 1 + 2 + 3 = 10.
  append_bytes(*out_, size, [&](char* p) {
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
  if (tree_) {
    nlohmann::json& node = tree_slot();
    node = bracket == '{' ? nlohmann::json::object() : nlohmann::json::array();
    open_nodes_.push_back(&node);
    has_member_.push_back(false);
    return;
  }
  // The separator belongs to the parent, so it is written before the new level is pushed.
  begin_value();
  *out_ += bracket;
  has_member_.push_back(false);
}

void Writer::close(char bracket) {
  assert(!has_member_.empty() && !after_key_ && "close without an open container, or after a key");
  const bool had_member = has_member_.back();
  has_member_.pop_back();
  if (tree_) {
    open_nodes_.pop_back();
    return;
  }
  // The level is popped by now, so the bracket lines up with the parent's indent. An empty
  // container skips this and stays `{}` or `[]`.
  if (had_member && layout_ == Layout::kPretty) new_line_and_indent(has_member_.size());
  *out_ += bracket;
}

void Writer::null_value() {
  if (tree_) {
    tree_slot() = nullptr;
    return;
  }
  begin_value();
  *out_ += "null";
}

void Writer::bool_value(bool value) {
  if (tree_) {
    tree_slot() = value;
    return;
  }
  begin_value();
  *out_ += value ? "true" : "false";
}

void Writer::uint_value(std::uint64_t value) {
  if (tree_) {
    tree_slot() = value;
    return;
  }
  begin_value();
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, value);
  out_->append(digits, res.ptr);
}

void Writer::int_value(std::int64_t value) {
  if (tree_) {
    tree_slot() = value;
    return;
  }
  begin_value();
  // Room for -9223372036854775808: nineteen digits and the sign.
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, value);
  out_->append(digits, res.ptr);
}

void Writer::f32_value(float value) {
  // These outputs get the digits of the widened double: 0.1f comes out as 0.10000000149011612, not
  // 0.1.
  if (tree_ || layout_ == Layout::kAnswer) {
    f64_value(static_cast<double>(value));
    return;
  }
  begin_value();
  *out_ += format_f32(value).view();
}

void Writer::f64_value(double value) {
  if (tree_) {
    tree_slot() = std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
    return;
  }
  begin_value();
  if (layout_ == Layout::kAnswer && !std::isfinite(value)) {
    *out_ += "null";
    return;
  }
  *out_ += format_f64(value).view();
}

void Writer::string_value(std::string_view text) {
  if (tree_) {
    tree_slot() = std::string(text);
    return;
  }
  begin_value();
  append_json_string(*out_, text);
}

void Writer::written_value(std::string_view json_text) {
  // The text is copied without any check, so it must be one complete JSON value.
  assert(!tree_ && layout_ != Layout::kPretty && "a written value joins compact text only");
  begin_value();
  out_->append(json_text);
}

Writer::Writer(nlohmann::json& tree) : out_(&text_), layout_(Layout::kCompact), tree_(&tree) {}

// A node of an array or object stays where it is while it is open: its
// container grows only after it is closed, and a std::map never moves a node.
nlohmann::json& Writer::tree_slot() {
  // With nothing open the value is the root itself.
  if (open_nodes_.empty()) return *tree_;
  nlohmann::json& parent = *open_nodes_.back();
  if (parent.is_array()) {
    auto& elements = parent.get_ref<nlohmann::json::array_t&>();
    return elements.emplace_back();
  }
  assert(after_key_ && "a member's value needs its key first");
  // Uses up the key, so that the next key() or close() passes its assertion.
  after_key_ = false;
  auto& members = parent.get_ref<nlohmann::json::object_t&>();
  nlohmann::json& slot = members[pending_key_];  // a key put again replaces the value
  slot = nullptr;
  return slot;
}

}  // namespace vmr::json
