// The line breaker on arbitrary items and shapes: it must answer every input
// with lines that stay inside the item list, never crash or hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "vmr/typeset/paragraph/knuth_plass.hpp"

namespace {

// A forward-only cursor over the fuzz input. Shape, tolerance and items are drawn from it in call
// order, so adding or moving a read changes what every later byte means. Past the end byte() gives
// 0, so a truncated input still yields complete values.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Mostly small lengths, sometimes the values that must be refused.
  float length() {
    // Bytes 0 to 251 become quarter steps from 0 to 62.75; byte 10, for instance, gives 2.5.
    const std::uint8_t b = byte();
    switch (b) {
      case 255: return std::numeric_limits<float>::quiet_NaN();
      case 254: return std::numeric_limits<float>::infinity();
      case 253: return -1.0f;
      case 252: return -0.0f;
      default: return static_cast<float>(b) / 4.0f;
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 18)) return 0;  // long enough for the last pass over long paragraphs
  Bytes in(data, size);
  vmr::typeset::LineShape shape;
  const int widths = 1 + in.byte() % 4;
  // Adding 1 keeps ordinary widths between 1 and 63.75, yet byte 253 still gives a width of
  // exactly 0, and NaN and infinity pass through.
  for (int i = 0; i < widths; ++i) shape.widths.push_back(in.length() + 1.0f);
  shape.indents.push_back(in.length());
  const std::uint8_t flags = in.byte();
  shape.repeat_last = (flags & 1) != 0;
  shape.balance_slack = (flags & 2) != 0;
  shape.min_words = (flags >> 2) & 7;
  // Bits 5 to 7 each consume another byte only when set, so flipping one shifts the rest of the
  // input.
  shape.min_width_pt = (flags & 32) ? in.length() * 4 : 0;
  shape.min_width_ratio = (flags & 64) ? in.length() / 64 : 0;
  shape.last_line_max_ratio = (flags & 128) ? in.length() / 64 : 1;
  const float tolerance = in.length() / 16;

  std::vector<vmr::typeset::KnuthPlassItem> items;
  // Each pass takes at least the kind byte, so the loop ends with the input.
  while (!in.empty()) {
    switch (in.byte() % 4) {
      case 0:
      case 1: items.emplace_back(vmr::typeset::Box{"", {}, in.length() * 4}); break;
      case 2: items.emplace_back(vmr::typeset::Glue{in.length(), in.length(), in.length()}); break;
      default: {
        // Read before the penalty's length. Its low bit also sets the last field, so 255 always
        // sets it and 254 never does.
        const std::uint8_t v = in.byte();
        const float value = v == 255 ? -10000.0f : v == 254 ? 10000.0f : static_cast<float>(v) - 128.0f;
        items.emplace_back(vmr::typeset::Penalty{in.length(), value, (v & 1) != 0});
      }
    }
  }

  const auto lines = vmr::typeset::knuth_plass_break(items, shape, tolerance);
  std::uint64_t previous_end = 0;
  for (const auto& line : lines) {
    // Gaps between lines are allowed, as are empty lines; overlaps and ends beyond the item count
    // are not.
    if (line.start > line.end || line.end > items.size() || line.start < previous_end) std::abort();
    previous_end = line.end;
  }
  return 0;
}
