#pragma once
// A small PDF object writer: the tokens of the file syntax (reals, names,
// strings), dictionaries built key by key in the order the keys are added,
// indirect objects and streams, and the classic cross-reference table with its
// trailer. It never writes a number a PDF reader cannot take (see
// take_unwritable_real).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::pdf {

// A whole value as an integer, anything else as the shortest decimal that
// reads back to the same single-precision value (never an exponent form).
void append_real(std::string& out, float value);
std::string real_text(float value);
// A number is writable when it is finite and below 2^31 in magnitude: a whole
// value is written in integer form, and readers take integers as 32 bits. An
// unwritable one is written as 0 and the first of them is kept, per thread,
// until it is taken here, so that whoever wrote it can refuse its object.
bool writable_real(float value);
std::optional<float> take_unwritable_real();
void append_integer(std::string& out, std::int64_t value);
// "/" and the name; a byte outside the regular characters is written as "#"
// and two hexadecimal digits, except NUL, which a name cannot hold and which
// is left out.
void append_name(std::string& out, std::string_view name);
// A literal string when every byte is printable ASCII, otherwise a hexadecimal
// string of FE FF and the UTF-16BE code units of the UTF-8 text.
void append_text_string(std::string& out, std::string_view utf8);
// Always UTF-16: FE FF and the UTF-16BE code units, in a literal string (two
// bytes a unit, where the hexadecimal form takes four).
void append_utf16_literal(std::string& out, std::string_view utf8);
// Hexadecimal (upper-case digits) when any byte is 0x80 or above, otherwise a
// literal string with backslash escapes.
void append_byte_string(std::string& out, std::string_view bytes);
void append_reference(std::string& out, std::int32_t object);

// Numbers separated by single spaces inside brackets: "[0 0 595.28 841.89]".
std::string real_array(std::span<const float> values);

// Builds "<< /Key value ... >>" with the keys in the order they are added.
class Dict {
 public:
  Dict& name(std::string_view key, std::string_view value);
  Dict& integer(std::string_view key, std::int64_t value);
  Dict& real(std::string_view key, float value);
  Dict& reference(std::string_view key, std::int32_t object);
  Dict& text(std::string_view key, std::string_view utf8);
  Dict& bytes(std::string_view key, std::string_view value);
  // A value already in PDF syntax (an array, a nested dictionary).
  Dict& raw(std::string_view key, std::string_view value);
  // The keys of `other`, after this dictionary's own.
  Dict& append(const Dict& other);
  bool empty() const { return body_.empty(); }
  std::string str() const;

 private:
  void key(std::string_view key);
  std::string body_;
};

// Writes a file object by object. Objects may be written in any order; the
// cross-reference table lists them by number.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::size_t reserve = 8192);

  std::string& buffer() { return out_; }
  // Appends bytes outside any object (the header).
  void raw(std::string_view bytes) { out_ += bytes; }

  void object(std::int32_t number, std::string_view value);
  // A stream whose dictionary is Length followed by the keys of `tail`.
  void stream(std::int32_t number, std::string_view data, const Dict& tail = {});

  // The cross-reference table over 0..highest, the trailer and %%EOF. Every
  // number up to the highest must have been written.
  void finish(std::int32_t root, std::int32_t info, const std::array<std::uint8_t, 16>& id);
  std::string take() { return std::move(out_); }
  // Hands the bytes made since the last call to `to` and forgets them; the
  // offsets stay those of the whole file, so a file can be written out as it
  // grows.
  template <class Out>
  void flush_to(Out&& to) {
    if (out_.empty()) return;
    to(std::string_view(out_));
    flushed_ += out_.size();
    out_.clear();
  }
  // The length of the file so far, handed over or not.
  std::uint64_t size() const { return flushed_ + out_.size(); }

 private:
  void begin(std::int32_t number);
  std::uint64_t flushed_ = 0;
  std::string out_;
  std::vector<std::uint64_t> offsets_;  // by object number
};

}  // namespace vmr::pdf
