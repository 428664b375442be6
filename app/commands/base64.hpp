#pragma once
// Base64 of the standard alphabet with canonical padding: the encoder always
// pads, the decoder accepts exactly the encoder's output and names the first
// fault of any other text.
#include <expected>
#include <string>
#include <string_view>

namespace vmr::app {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or the fault's text. Faults are checked in this order:
// a character outside the alphabet (a "=" before the padding included), then
// the length, then the padding, then the unused bits of the last symbol.
//   "Invalid symbol 10, offset 4."
//   "Invalid input length: 5"            (the text's character count)
//   "Invalid padding"
//   "Invalid last symbol 0x42 ('B') at offset 2, decoded as 0b00000001."
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace vmr::app
