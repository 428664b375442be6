// Identifier text, order keys, Hebrew normalisation and span-list edits on
// arbitrary bytes: no crash, and the results keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/base/utf8.hpp"
#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/core/span_list.hpp"
#include "well_formed_spans.hpp"

namespace {

using namespace vmr::core;

// Feeds one input to several text and span functions in turn, checking each result with require or
// check_well_formed. Here every three bytes make one span, and one or two left over are ignored.
// Ends are not ordered or clamped, so spans may be reversed, empty or past the text: bytes 50, 5,
// 1 give start 10, end 5, weight 700.
std::vector<TextSpan> spans_from(std::string_view bytes) {
  std::vector<TextSpan> spans;
  for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
    TextSpan s;
    s.start = static_cast<unsigned char>(bytes[i]) % 40;
    s.end = static_cast<unsigned char>(bytes[i + 1]) % 40;
    const auto kind = static_cast<unsigned char>(bytes[i + 2]) % 4;
    if (kind == 1) s.format.font_weight = 700;
    if (kind == 2) s.format.italic = true;
    if (kind == 3) s.format.color = Spot{"S", 0.5f, {0, 0, 0, 1}};
    spans.push_back(s);
  }
  return spans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Compares the parsed values and not the text, so input that format_ulid would spell differently
  // still passes.
  if (const auto id = parse_ulid(input)) require(parse_ulid(format_ulid(*id)).value() == *id);

  const std::string normalized = normalize_hebrew_text(input);
  require(vmr::utf8::is_valid(normalized));

  const auto split = input.find('\n');
  if (split != std::string_view::npos) {
    const std::string lower = vmr::utf8::from_u32(vmr::utf8::to_u32(input.substr(0, split)));
    const std::string upper = vmr::utf8::from_u32(vmr::utf8::to_u32(input.substr(split + 1)));
    // No key is an accepted answer, for instance when the bounds are out of order; a key that is
    // given must lie strictly between them. A nullopt bound leaves that side open.
    if (const auto key = order_key_between(lower, upper)) require(lower < *key && *key < upper);
    if (const auto key = order_key_between(lower, std::nullopt)) require(lower < *key);
    if (const auto key = order_key_between(std::nullopt, upper)) require(*key < upper);
  }

  const std::size_t length = size > 0 ? data[0] % 32 : 0;
  const auto spans = spans_from(input.substr(size > 0 ? 1 : 0));
  const auto normal = normalize_spans(spans, length);
  check_well_formed(normal, length);
  // These bytes also begin the span data, so a and b equal the first raw span's start and end when
  // it exists.
  const std::size_t a = size > 1 ? data[1] % 40 : 0, b = size > 2 ? data[2] % 40 : 0;
  // The modulo keeps the insertion point within 0 to length, the end included.
  check_well_formed(shift_spans_for_insert(normal, a % (length + 1), b, spans, length), length + b);
  // A reversed or empty range must leave the length alone; 20 characters with a = 5 and b = 12
  // must leave 13.
  check_well_formed(remove_span_range(normal, a, b, length),
                    b > a ? (length > b - a ? length - (b - a) : 0) : length);
  ParagraphNode p;
  p.text = std::string(length, 'x');
  p.spans = normal;
  replace_paragraph_spans(p, a, b, spans);
  check_well_formed(p.spans, length);
  // The bounds are swapped from the call above, so unless they are equal, one of the two calls
  // gets a reversed range.
  apply_format_to_range(p, b, a, spans.empty() ? CharacterFormat{} : spans.back().format);
  check_well_formed(p.spans, length);
  return 0;
}
