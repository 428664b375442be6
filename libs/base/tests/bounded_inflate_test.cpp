// The bounded inflater on raw DEFLATE and zlib streams: how each stream
// ends, what the limit lets through, and that both outputs agree.
#include "vmr/base/bounded_inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

namespace vmr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Compresses the text in one call, as the input for the inflater under test.
Bytes deflated(std::string_view text, InflateFormat format, std::string_view dictionary = {}) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, format == InflateFormat::kRaw ? -MAX_WBITS : MAX_WBITS, 9,
               Z_DEFAULT_STRATEGY);
  // In the zlib format a dictionary leaves its identifier in the header, which makes inflate stop
  // and ask for it.
  if (!dictionary.empty())
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  // deflateBound gives room for the worst case, so a single Z_FINISH call completes the stream;
  // total_out then cuts the buffer to size.
  Bytes out(deflateBound(&z, text.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(BoundedInflate, HowTheStreamEnds) {
  constexpr auto kRaw = InflateFormat::kRaw;
  constexpr auto kZlib = InflateFormat::kZlib;
  // The long run makes the output larger than the inflater's first buffer of 65536 bytes, so the
  // buffer has to grow, while the compressed data stays small.
  const std::string text = "בראשית ברא, in the beginning; " + std::string(300000, 'x') + "end";
  const Bytes raw = deflated(text, kRaw);
  const Bytes zlib = deflated(text, kZlib);
  Bytes cut_raw(raw.begin(), raw.end() - 8);
  Bytes trailing = zlib;
  trailing.insert(trailing.end(), {1, 2, 3});
  Bytes bad_check = zlib;
  // The last byte belongs to the check value, which zlib compares only after all the text is out.
  // That is why this case expects both kBadData and the full size.
  bad_check.back() ^= 1;
  const std::uint64_t size = text.size();
  const struct {
    const char* what;
    InflateFormat format;
    Bytes data;
    std::uint64_t limit;
    InflateEnd end;
    // The expected output size. For ends other than kStreamEnd and kOverLimit, 0 means that the
    // size is not checked.
    std::size_t made;
  } cases[] = {
      {"raw, whole", kRaw, raw, size + 1, InflateEnd::kStreamEnd, text.size()},
      {"zlib, whole", kZlib, zlib, size * 4, InflateEnd::kStreamEnd, text.size()},
      {"exactly the limit", kZlib, zlib, size, InflateEnd::kStreamEnd, text.size()},
      {"raw, one byte over", kRaw, raw, size - 1, InflateEnd::kOverLimit, text.size() - 1},
      {"zlib, far over", kZlib, zlib, 10, InflateEnd::kOverLimit, 10},
      {"a zero limit", kRaw, raw, 0, InflateEnd::kOverLimit, 0},
      {"bytes after the end", kZlib, trailing, size, InflateEnd::kStreamEnd, text.size()},
      {"no input", kRaw, {}, size, InflateEnd::kInputEnd, 0},
      {"cut short", kRaw, cut_raw, size, InflateEnd::kInputEnd, 0},
      {"bad check value", kZlib, bad_check, size, InflateEnd::kBadData, text.size()},
      {"not deflate", kRaw, {0xFF, 0xFF, 0xFF}, size, InflateEnd::kBadData, 0},
      {"zlib read as raw", kRaw, zlib, size, InflateEnd::kBadData, 0},
      {"preset dictionary", kZlib, deflated("abc", kZlib, "abcabc"), size, InflateEnd::kDictionary,
       0},
  };
  for (const auto& c : cases) {
    // Old content in both outputs shows that the call clears them first.
    Bytes out{9, 9};
    const InflateOutcome outcome = inflate_bounded(c.data, c.limit, c.format, out);
    EXPECT_EQ(outcome.end, c.end) << c.what;
    const bool made_text = c.end == InflateEnd::kStreamEnd || c.end == InflateEnd::kOverLimit;
    if (made_text) {
      EXPECT_EQ(out, bytes_of(std::string_view(text).substr(0, c.made))) << c.what;
    } else if (c.made > 0) {
      EXPECT_EQ(out.size(), c.made) << c.what;
    }
    // A stream of exactly the limit is expected to end in the call that fills the buffer, before a
    // spare byte is offered, so filled stays false for it.
    EXPECT_EQ(outcome.filled, c.end == InflateEnd::kOverLimit) << c.what;
    // Only bad data brings a message; running out of input, needing a dictionary and passing the
    // limit are told by the end value alone.
    EXPECT_EQ(outcome.message.empty(), c.end != InflateEnd::kBadData) << c.what;
    // The text form holds the same bytes.
    std::string as_text = "left over";
    EXPECT_EQ(inflate_bounded(c.data, c.limit, c.format, as_text).end, c.end) << c.what;
    EXPECT_EQ(bytes_of(as_text), out) << c.what;
  }
}

// The message is zlib's own text, carried out in the outcome, so the test depends on zlib's
// wording.
TEST(BoundedInflate, ZlibNamesTheFault) {
  Bytes bad_check = deflated("some text", InflateFormat::kZlib);
  bad_check.back() ^= 1;
  Bytes out;
  EXPECT_EQ(inflate_bounded(bad_check, 100, InflateFormat::kZlib, out).message,
            "incorrect data check");
}

}  // namespace
}  // namespace vmr
